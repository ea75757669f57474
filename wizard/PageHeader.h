// The white panel at the top of the wizard's result pages.
#pragma once

#include <QStyle>
#include <functional>
#include <string>

class QHBoxLayout;
class QLabel;
class QWidget;

struct PageHeaderSpec {
    int height;                    // fixed height of the panel
    const char* nameObject;        // object name of the step's name
    std::string name;              // the step's name (1251), bold
    int nameFontHeight;            // its font height (negative: pixels)
    std::string detail;            // the step's detail text (1251), wrapped
    QStyle::StandardPixmap picture;  // the step's 49x49 picture
};

struct PageHeader {
    QWidget* panel;
    QLabel* stepName;
    QLabel* detailText;
};

// Builds the panel "panTop" on the page, left to right: the step's name over
// the detail text "labStepDetailText", what addMiddle adds to the row (may be
// empty), and the picture "Image1" at the top right.
PageHeader NewPageHeader(QWidget* page, const PageHeaderSpec& spec,
                         const std::function<void(QWidget* panel, QHBoxLayout* row)>& addMiddle = {});
