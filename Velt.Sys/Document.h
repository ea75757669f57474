// A document that works with the program's configuration (not owned).
#pragma once

#include "Velt.Sys/CustomDoc.h"

class CCustomAppConfig;

class CDocument : public CCustomDoc {
public:
    // The configuration must be given (assertion failure "No AppConfig value is passed").
    explicit CDocument(CCustomAppConfig* config);

    CCustomAppConfig* AppConfig() const { return config_; }

protected:
    ~CDocument() override = default;

private:
    CCustomAppConfig* const config_;
};
