/*
 * Builds the root question's paragraphs from the candidate, shows them over the owner and returns
 * the operator's answer as a bool.
 */
#include "settings/RootQuestion.h"

#include <QApplication>

#include "platform/ui/MessageBoxes.h"

bool CRootQuestion::ConfirmRoot(const RRootCandidate& root) {
    // The refresh runs under the hourglass; the question gets the arrow.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    // The destructor pops the arrow on every way out, an exception included, and so brings the
    // hourglass back.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    const RRootQuestion question = RootQuestionParagraphs(root);
    return platform::ui::AskQuestion(owner_,
                                     {{question.Lead},
                                      {question.Thumbprints, true},
                                      {question.Certificate},
                                      {question.Advice}},
                                     RootQuestionCaption(), true);
}
