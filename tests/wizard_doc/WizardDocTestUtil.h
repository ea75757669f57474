// Fixtures of the wizard's document model: the batch tests' sandbox that trusts
// the test PKI, zip archives made from the test packages, and error messages.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "batch/BatchTestUtil.h"

// {name inside the archive, bytes}, in directory order.
using ZipItems = std::vector<std::pair<std::string, std::string>>;
// Writes a new archive (replacing a file of that name).
void MakeZip(const std::string& path, const ZipItems& items);
// The five files of a test package as archive items named after them, each
// name passed through rename (which may drop an item by returning "").
ZipItems PackageItems(const std::string& packageFolder,
                      std::string (*rename)(const std::string& name) = nullptr);

// Makes the directory of an archive (local header and central directory) claim
// another unpacked size for its first entry; the stored bytes stay as they are.
void SetFirstEntryDeclaredSize(const std::string& path, uint32_t size);

// The message of what the call raises (UTF-8), "<no error>" when nothing is raised.
template <class F>
std::string ErrorOf(F call) {
    try {
        call();
    } catch (const platform::Exception& e) {
        return U(e.Message());
    }
    return "<no error>";
}
