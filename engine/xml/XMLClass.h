// Base of the tax XML readers: owns the writer object and the pull reader, and
// holds the date, time and name helpers the readers share.
#pragma once

#include <memory>
#include <string>

#include "Velt.Sys.Rtl/BaseClass.h"
#include "engine/xml/XMLTextReader.h"
#include "engine/xml/XMLTextWriter.h"
#include "platform/win/System.h"

class CXMLClass : public CBaseClass {
public:
    // Creates the writer object and the reader.
    CXMLClass();
    ~CXMLClass() override;

    // The readers never write: "Класс не предназначен для записи".
    virtual void Write(CXMLTextWriter& writer) = 0;
    // Takes the document's data out of the reader.
    virtual void Read(CXMLTextReader& reader) = 0;

    // Resets the reader and loads the text (1251, or UTF-8 declared "utf-8").
    void LoadFromText(std::string text);
    // Runs Read on the loaded text; an error leaves with its own text.
    void Read();

    // "hh.mm.ss": hours, minutes and seconds of the day (the date fields 0). A
    // part that is no number counts 0; fewer than three parts, or a time that
    // does not exist, raise "Неверный формат времени [%s]".
    static platform::win::LocalTime ParseTime(const std::string& text);

    CXMLTextReader& Reader() { return *reader_; }
    CXMLTextWriter& Writer();  // made ready on first use: most documents are only read

protected:
    // "dd.mm.yyyy" split like ParseTime. "0.0.0" is the zero date (no date);
    // fewer than three parts, or a date that does not exist, raise
    // "Неверный формат даты [%s]".
    static platform::win::LocalTime ParseDateText(const std::string& text);
    // "0" without a correction number, "1" for number "0", "2" for any other.
    static std::string CorrectionKindOf(const std::string& number);
    // "%s %s %s" of the current tag's "Фамилия", "Имя", "Отчество".
    static std::string FullName(CXMLTextReader& reader);
    [[noreturn]] static void RaiseNotForWriting();
    [[noreturn]] static void RaiseNoFormCode();

private:
    std::unique_ptr<CXMLTextWriter> writer_;
    std::unique_ptr<CXMLTextReader> reader_;
    bool writerCreated_ = false;
};
