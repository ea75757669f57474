// The writer object each tax reader owns: an XML text writer prepared for
// windows-1251 output with indentation. It offers no writing operation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Velt.Sys.Rtl/BaseClass.h"
#include "Velt.Sys.Rtl/StrArray.h"

namespace platform::xml {
class TextWriter;
}

class CXMLTextWriter : public CBaseClass {
public:
    CXMLTextWriter();
    ~CXMLTextWriter() override;

    // Clears the list and makes a new writer ("windows-1251", indented); the
    // separators become " ", the state 1 and the counter 0.
    void Create();
    // The same as Create.
    void Reset();

    bool IsCreated() const;
    const std::string& Encoding() const;
    bool Indent() const;
    const std::string& Separator1() const { return separator1_; }
    const std::string& Separator2() const { return separator2_; }
    uint8_t State() const { return state_; }
    int32_t Counter() const { return counter_; }
    CStrArray& List() { return list_; }

private:
    std::unique_ptr<platform::xml::TextWriter> writer_;
    std::string separator1_;
    std::string separator2_;
    uint8_t state_ = 0;
    int32_t counter_ = 0;
    CStrArray list_;
};
