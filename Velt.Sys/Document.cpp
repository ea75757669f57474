/*
 * Checks the configuration pointer in the constructor's initializer, before the const member keeps
 * it.
 */
#include "Velt.Sys/Document.h"

#include "platform/win/Exception.h"

namespace {

CCustomAppConfig* Checked(CCustomAppConfig* config) {
    if (!config) platform::AssertionFailed("No AppConfig value is passed", "Document");
    return config;
}

}  // namespace

CDocument::CDocument(CCustomAppConfig* config) : config_(Checked(config)) {}
