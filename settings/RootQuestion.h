// The settings program's answer to "confirm root?": a question box over the
// form with the certificate's thumbprints first, in a fixed-width font, then
// its names and dates; No is the default button.
#pragma once

#include "settings/RefreshRoots.h"

class QWidget;

class CRootQuestion : public IRootConfirmation {
public:
    explicit CRootQuestion(QWidget* owner) : owner_(owner) {}
    bool ConfirmRoot(const RRootCandidate& root) override;

private:
    QWidget* owner_;
};
