#ifndef RULERESPONDER_H
#define RULERESPONDER_H

// The register's side of the one rule for fiscal documents, for a page tested on its own: the
// reads the rule makes before a document and after a lost answer are answered at once with the
// ФН's state the test holds, or written off as unanswered. Header only.

#include "errorcodes.h"
#include "lsrecords.h"
#include "tdocumentoutcome.h"

#include <QObject>

#include <cstring>

struct RuleResponder
{
    LS::TStatusFN fn{};
    LS::TCurrentShiftParametersFN shift{};
    // The reads go unanswered.
    bool silent = false;

    // context: the connection lives as long as it does.
    RuleResponder(TDocumentOutcome* rule, QObject* context)
    {
        fn.quint8Phase = LS::PhaseFN::Fiscal;
        std::memcpy(fn.charNumberFN, "9999078900001234", 16);
        fn.quint32LastDocumentNumber = 10;
        connection = QObject::connect(rule, &TDocumentOutcome::signalGetSettings, context,
                                      [this, rule](quint16 session, QQueue<quint16>& parameters)
                                      {
                                          if (silent)
                                          {
                                              rule->slotReadFailed(session, ErrorCode::NoAnswer);
                                              return;
                                          }
                                          for (quint16 number : parameters)
                                              if (number == 200)
                                                  rule->slotGetStatusFN(session, fn);
                                              else if (number == 206)
                                                  rule->slotGetCurrentShiftParametersFN(session, shift);
                                          rule->slotSessionCompleted(session);
                                      });
    }
    ~RuleResponder() { QObject::disconnect(connection); }
    RuleResponder(const RuleResponder&) = delete;
    RuleResponder& operator=(const RuleResponder&) = delete;

private:
    QMetaObject::Connection connection;
};

#endif // RULERESPONDER_H
