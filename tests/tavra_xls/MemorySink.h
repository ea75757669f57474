// A byte sink that keeps what it is given, for looking at records directly.
#pragma once

#include <string>

#include "controls/tavra/xls/XlsRecordStream.h"

class CMemorySink : public CXlsByteSink {
public:
    std::string bytes;
    bool Write(const void* data, uint32_t length) override {
        bytes.append(static_cast<const char*>(data), length);
        return true;
    }
    uint32_t Size() const override { return uint32_t(bytes.size()); }
};
