// The data set of the batch benchmark, made in-process with OpenSSL and the GOST
// engine: a root (the authority's, listed in [CertLurn]), an authority official's
// certificate issued directly by it, the root's revocation list with many revoked
// serial numbers, and N declaration packages whose document and receipt are both
// signed by the official (the taxpayer's signature file is present, not checked).
#pragma once

#include <string>

namespace bench {

struct DataSet {
    std::string folder;       // the data set's folder
    std::string packages;     // folder of the packages (5 files each)
    std::string settings;     // settings folder: ZQ.ini and CACHE/
    std::string rootPem;      // the root certificate, PEM
    std::string crlPem;       // the root's list, PEM
    std::string trustPem;     // both, for "openssl cms -verify -CAfile ... -crl_check"
    std::string opensslConf;  // configuration that loads the GOST engine for the openssl command
    int packageCount = 0;
    bool perFolder = false;   // each package in a subfolder of its own, else all in one folder

    // The folder that holds package i.
    std::string PackageFolder(int index) const;
};

// Makes the data set in the folder unless a complete one with these sizes is
// there already (a "stamp" file written last).
DataSet MakeDataSet(const std::string& folder, int packageCount, int revokedCount, bool perFolder);

// The file names of package i (without folder): main document first.
std::string PackageMainName(int index);

}  // namespace bench
