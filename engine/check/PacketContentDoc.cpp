// Package assembly from the main file's name.
#include "engine/check/PacketContentDoc.h"

#include "Velt.Sys.Rtl/Utils.h"
#include "platform/text/CodePage.h"
#include "platform/text/Format.h"
#include "platform/win/Files.h"

namespace {

std::string NameOnly(const std::string& path) {
    // Only a forward slash separates folders here: "in/A.xml" gives "A.xml", and a name without a
    // slash comes back whole.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CPacketContentDoc::CPacketContentDoc(const std::string& folder, const std::string& mainFile)
    : folder_(folder), mainName_(NameOnly(mainFile)) {
    // Decided once from the bare name, so it stays valid after closing has cleared the names.
    answer_ = StartsWithText(mainName_, "IU_");
}

// Appends to the base as given: "A.xml" yields "A.xml.p7s" and "A.xml.KV.xml", while "A" yields
// "A.p7s" and "A.KV.xml".
void CPacketContentDoc::DeriveNames(const std::string& base) {
    using platform::text::Format;
    taxpayerSignatureName_ = Format("%s.p7s", {base});
    authoritySignatureName_ = Format("%s.LURN.p7s", {base});
    receiptName_ = Format("%s.KV.xml", {base});
    receiptSignatureName_ = Format("%s.KV.p7s", {base});
}

std::string CPacketContentDoc::FullPath(const std::string& name) const {
    if (folder_.empty()) return name;
    return folder_.ends_with('/') ? folder_ + name : platform::text::Format("%s/%s", {folder_, name});
}

std::string CPacketContentDoc::MainFile() const { return FullPath(mainName_); }
std::string CPacketContentDoc::TaxpayerSignatureFile() const { return FullPath(taxpayerSignatureName_); }
std::string CPacketContentDoc::AuthoritySignatureFile() const { return FullPath(authoritySignatureName_); }
std::string CPacketContentDoc::ReceiptFile() const { return FullPath(receiptName_); }
std::string CPacketContentDoc::ReceiptSignatureFile() const { return FullPath(receiptSignatureName_); }

int CPacketContentDoc::CountPresent() const {
    using platform::win::FileExists;
    // Each check adds 0 or 1, giving 0 to 5 with the main file included.
    return int(FileExists(MainFile())) + int(FileExists(TaxpayerSignatureFile())) +
           int(FileExists(AuthoritySignatureFile())) + int(FileExists(ReceiptFile())) +
           int(FileExists(ReceiptSignatureFile()));
}

bool CPacketContentDoc::Assemble() {
    DeriveNames(mainName_);
    // An answer is tried under the full name only, with no second naming.
    if (answer_)
        return platform::win::FileExists(MainFile()) && platform::win::FileExists(AuthoritySignatureFile());
    const int present = CountPresent();
    if (present == 5) return true;
    // Companions may be named after the main name without its extension; with
    // three or four files found by the full name the package is simply incomplete.
    if (present <= 2) {
        // All four companions must follow the short naming; the two namings are never mixed. If
        // this pass fails too, the path getters keep returning the short names.
        DeriveNames(ExtractFileNameNoExt(mainName_));
        return CountPresent() == 5;
    }
    return false;
}

bool CPacketContentDoc::OpenDocument(int32_t parameter) {
    // The inherited open closes first, and closing a complete package forgets its
    // names; assembling again needs them. Its result does not decide anything here.
    const std::string folder = folder_;
    const std::string mainName = mainName_;
    // This call stands outside the try, so its exceptions reach the caller instead of becoming a
    // false result.
    CCustomDoc::OpenDocument(parameter);
    folder_ = folder;
    mainName_ = mainName;
    complete_ = false;
    try {
        // If assembling throws, this assignment does not happen and the package counts as not
        // opened.
        complete_ = Assemble();
    } catch (const std::exception& e) {
        complete_ = false;
        HandleException(e, platform::text::Utf8ToCp1251("открытие пакета (подбор файлов)"));
    }
    return complete_;
}

bool CPacketContentDoc::CloseDocument() {
    CCustomDoc::CloseDocument();
    // The names are kept when the package was incomplete, so opening can be tried again with them.
    if (!complete_) return false;
    complete_ = false;
    folder_.clear();
    mainName_.clear();
    return true;
}

bool CPacketContentDoc::IsDocumentOpened() { return complete_; }
