// An XML text writer into memory (libxml2's xmlTextWriter), prepared with an
// output encoding and indentation. It offers no writing operation of its own.
#pragma once

#include <memory>
#include <string>

namespace platform::xml {

class TextWriter {
public:
    TextWriter();
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // Replaces the writer by a new one with the encoding (a name libxml2 knows,
    // e.g. "windows-1251") and indentation; false when it cannot be made.
    bool Create(const std::string& encoding, bool indent);
    // Frees the writer and its output.
    void Close();

    bool IsCreated() const;
    const std::string& Encoding() const;
    bool Indent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::xml
