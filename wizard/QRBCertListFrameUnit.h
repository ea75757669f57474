// The certificate list's tree: one node per certificate of the verifier's
// loaded store, each under the issuer it was linked through, with validity,
// revocation and the dates of the revocation list it issued. Placeholders
// (certificates without a context) stand for issuers the store lacks.
#pragma once

#include "wizard/tree/CustomTreeFrameUnit.h"

using TDateTime = double;
class CQRBCert;

// The certificate a node carries (the tree stores them as TObject).
CQRBCert* CertOf(TreeObject object);
// A placeholder: a certificate without a context.
bool IsPlaceholder(CQRBCert* certificate);
// The image of a certificate in the list: imgCertMissing for a placeholder,
// then imgCertRevoked, imgCertExpired or imgCertValid.
int CertImageIndex(CQRBCert* certificate);
// The text of the status column: "Отсутствует", "Отозван", "Не действует" or
// "Действует" (revoked before expired), 1251.
std::string CertStatusText(CQRBCert* certificate);

class CQRBCertNameColumn : public CCustomTreeColumn {
public:
    void Setup() override;
    void GetCellText(TreeObject object, QString& text) override;
    void GetImageIndex(TreeObject object, int& imageIndex) override;
};

class CQRBCertStatusColumn : public CCustomTreeColumn {
public:
    void Setup() override;
    void GetCellText(TreeObject object, QString& text) override;
};

// The date columns share their text and order: a date read from the object,
// empty and ordered as 0 when there is none.
class CQRBCertDateColumn : public CCustomTreeColumn {
public:
    void GetCellText(TreeObject object, QString& text) override;
    int Compare(TreeObject a, TreeObject b) override;

protected:
    virtual TDateTime DateOf(CQRBCert* certificate) = 0;
};

class CQRBCertBegDateColumn : public CQRBCertDateColumn {
public:
    void Setup() override;

protected:
    TDateTime DateOf(CQRBCert* certificate) override;
};

class CQRBCertEndDateColumn : public CQRBCertDateColumn {
public:
    void Setup() override;

protected:
    TDateTime DateOf(CQRBCert* certificate) override;
};

class CQRBCrlBegDateColumn : public CQRBCertDateColumn {
public:
    void Setup() override;

protected:
    TDateTime DateOf(CQRBCert* certificate) override;
};

class CQRBCrlEndDateColumn : public CQRBCertDateColumn {
public:
    void Setup() override;

protected:
    TDateTime DateOf(CQRBCert* certificate) override;
};

class CQRBCertSujectColumn : public CCustomTreeColumn {
public:
    void Setup() override;
    void GetCellText(TreeObject object, QString& text) override;
};

class TQRBCertListFrame : public TCustomTreeFrame {
public:
    explicit TQRBCertListFrame(QWidget* owner);

protected:
    void SetupTree() override;

private:
    void CreateColumns();
};
