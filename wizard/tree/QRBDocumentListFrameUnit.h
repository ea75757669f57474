// The list of wizard entries (CQRBDocument): the selection on page 1, a
// folder's contents in the document browser and the results on page 3. Cells
// that need package data read it on demand, so a folder with many packages
// opens at once and fills in as its rows are painted; rows whose package
// failed to load are painted red.
#pragma once

#include "wizard/tree/CustomTreeFrameUnit.h"

class CQRBDocument;

// The entry a node of the list carries (the lists store entries as TObject).
CQRBDocument* DocumentOf(TreeObject object);

class CQRBStatusIconColumn : public CCustomTreeColumn {
public:
    void Setup() override;
    void GetImageIndex(TreeObject object, int& imageIndex) override;
    int Compare(TreeObject a, TreeObject b) override;
    bool ShowInHeaderMenu() override { return false; }
};

class CQRBDocumentNameColumn : public CCustomTreeColumn {
public:
    void Setup() override;
    void GetCellText(TreeObject object, QString& text) override;
    int Compare(TreeObject a, TreeObject b) override;
};

class CQRBStatusColumn : public CCustomTreeColumn {
public:
    void Setup() override;
    void GetCellText(TreeObject object, QString& text) override;
};

class CQRBEnterpriseNameColumn : public CCustomTreeColumn {
public:
    void Setup() override;
    void GetCellText(TreeObject object, QString& text) override;
};

class CQRBInnColumn : public CCustomTreeColumn {
public:
    void Setup() override;
    void GetCellText(TreeObject object, QString& text) override;
};

class CQRBKppColumn : public CCustomTreeColumn {
public:
    void Setup() override;
    void GetCellText(TreeObject object, QString& text) override;
};

class CQRBOtchNameColumn : public CCustomTreeColumn {
public:
    void Setup() override;
    void GetCellText(TreeObject object, QString& text) override;
};

class CQRBOtchYearColumn : public CCustomTreeColumn {
public:
    void Setup() override;
    void GetCellText(TreeObject object, QString& text) override;
};

class CQRBOtchPeriodColumn : public CCustomTreeColumn {
public:
    void Setup() override;
    void GetCellText(TreeObject object, QString& text) override;
};

class CQRBPathColumn : public CCustomTreeColumn {
public:
    void Setup() override;
    void GetCellText(TreeObject object, QString& text) override;
};

class TQRBDocumentListFrame : public TCustomTreeFrame {
    Q_OBJECT
public:
    // The status column is shown only with the flag (page 3).
    TQRBDocumentListFrame(QWidget* owner, bool withStatusColumn);

    bool WithStatusColumn() const { return withStatusColumn_; }

protected:
    void SetupTree() override;
    // Packages that failed to load are painted red.
    void PaintTextHook(TreeObject object, TTreeCanvas& canvas) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateColumns();
    // Widens the status column, when shown, to its longest text in the list's font.
    void FitStatusColumn();

    int32_t withStatusColumn_;
};
