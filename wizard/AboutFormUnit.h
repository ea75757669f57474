// The About box: the program's title and version, and an OK button.
#pragma once

#include <QDialog>
#include <string>

class TAboutForm : public QDialog {
public:
    // Title and version in 1251.
    TAboutForm(QWidget* owner, const std::string& title, const std::string& version);

    // Creates the box, shows it modally and frees it; the modal result.
    static int Execute(QWidget* owner, const std::string& title, const std::string& version);
};
