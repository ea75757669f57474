// Page 1 and the browser over a folder of test PKI packages: modal dialogs are
// driven from the event loop they run.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "../wizard_forms/FormsTestUtil.h"
#include "wizard/tree/VirtualTree.h"

class Page1Test : public FormsTest {
protected:
    // docs/decl (a package as files with its receipt), docs/sub (empty),
    // docs/good.zip, docs/broken.zip (not a zip).
    void MakeDocuments();
    std::string Docs() const { return tmp / "docs"; }

    // Runs the action on the modal widget once it is shown (the caller then
    // starts the dialog); the action must close it.
    static void WhenModal(std::function<void(QWidget* modal)> action, int tries = 1000);

    // Gives the widget the focus in its (activated) window.
    static void Focus(QWidget* widget);
    // File names of the rows in tree order.
    static std::vector<std::string> RowNames(CVirtualTree* tree);
    // Selects the rows whose file names are given (nothing else).
    static void SelectRows(CVirtualTree* tree, const std::vector<std::string>& names);
};
