// The settings program's form: two pages of property grids (the
// signature-check module's settings, the visualisation module's one setting)
// and the button bar (log folder, certificate update, OK, Cancel). Nothing
// reaches the configuration or "ZQ.ini" before "OK".
#pragma once

#include <QWidget>
#include <memory>
#include <string>

class QLabel;
class QPushButton;
class QTabWidget;
class CQRBAppConfig;
class CVTPropertyTree;

// The refresh operations behind the certificate button, on a store over the
// configuration's certificate cache.
class ICertUpdate {
public:
    virtual ~ICertUpdate() = default;
    // Each takes a comma-separated list of addresses; true when every item was installed.
    virtual bool InstallRootCertsFromUrls(const std::string& urls) = 0;
    virtual bool InstallCrlsFromUrls(const std::string& urls) = 0;
    virtual bool InstallCertListsFromUrls(const std::string& urls) = 0;
    // The revocation lists named in every cached certificate.
    virtual void RefreshAllCrls() = 0;
    // The failed steps so far, one line each with the address or file and the
    // reason; empty when none failed.
    virtual std::string FailureText() const = 0;
    // What the refresh of every list tells the operator: "обновлены" only when a
    // list was written, then the failures by name.
    virtual std::string CrlRefreshSummary() const = 0;
};

class TMainForm : public QWidget {
public:
    // Creates the configuration (folders, switches, INI upgrade, log), logs the
    // start, fills both grids and loads their values.
    explicit TMainForm(QWidget* owner = nullptr);
    ~TMainForm() override;

    void FillCheckModuleTree();
    void FillViewModuleTree();
    // Configuration values into both grids.
    void LoadValues();
    // Grid values into the configuration.
    void StoreValues();
    // Commits a running cell edit in grid 1, then in grid 2.
    void EndEdits();

    void pcMainChanging();
    void btnLoadClick();
    void btnSaveClick();
    void btnCloseClick();
    void btnOpenLogDirClick();
    void btnCertCrlClick();
    // Only the right button with Ctrl and Alt held refreshes every revocation list.
    void btnCertCrlMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

    CQRBAppConfig* Config() const { return config_.get(); }
    CVTPropertyTree* Grid1() const { return grid1_; }
    CVTPropertyTree* Grid2() const { return grid2_; }

protected:
    // The store the certificate button works on; a new one for each update.
    virtual std::unique_ptr<ICertUpdate> CreateCertUpdate();
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void BuildButtons();
    void PlaceButtons();

    std::unique_ptr<CQRBAppConfig> config_;
    QTabWidget* pcMain_ = nullptr;
    QWidget* tsCheckSignModule_ = nullptr;
    QWidget* tsViewModule_ = nullptr;
    QLabel* labCSPError_ = nullptr;
    QWidget* panButtons_ = nullptr;
    QPushButton* btnOpenLogDir_ = nullptr;
    QPushButton* btnCertCrl_ = nullptr;
    QPushButton* btnLoad_ = nullptr;
    QPushButton* btnSave_ = nullptr;
    QPushButton* btnClose_ = nullptr;
    CVTPropertyTree* grid1_ = nullptr;
    CVTPropertyTree* grid2_ = nullptr;
};
