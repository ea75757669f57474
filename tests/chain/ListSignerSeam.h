// Test-only access to the configuration's expected list signer, so that a list
// signed by a key of the test PKI can be accepted. Programs never include this.
#pragma once

#include <string>

#include "Velt.Sys/QRBAppConfig.h"

class CQRBAppConfigTestSeam {
public:
    static void SetListSignerThumbprint(CQRBAppConfig& config, const std::string& thumbprint) {
        config.ListSignerThumbprint = thumbprint;
    }
    static const std::string& ListSignerThumbprint(const CQRBAppConfig& config) { return config.ListSignerThumbprint; }
};
