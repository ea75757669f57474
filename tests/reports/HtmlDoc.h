// A parsed HTML report, queried with XPath; texts come back as UTF-8.
#pragma once

#include <string>
#include <vector>

class HtmlDoc {
public:
    // The report's bytes (code page 1251, as written).
    explicit HtmlDoc(const std::string& html1251);
    ~HtmlDoc();
    HtmlDoc(const HtmlDoc&) = delete;
    HtmlDoc& operator=(const HtmlDoc&) = delete;

    bool Parsed() const { return doc_ != nullptr; }
    int Count(const std::string& xpath) const;
    // The text of each selected node, exactly as it stands.
    std::vector<std::string> Texts(const std::string& xpath) const;
    // The text of the single selected node (fails the test when there is not exactly one).
    std::string Text(const std::string& xpath) const;
    // The lines of the single selected node: its text split at <br> elements.
    std::vector<std::string> Lines(const std::string& xpath) const;

private:
    void* doc_ = nullptr;
};
