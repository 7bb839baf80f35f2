#ifndef IP4VALIDATOR_H
#define IP4VALIDATOR_H

// Accepts a dotted IPv4 address while it is typed: parts of decimal digits up to 255, at most
// four of them; fewer parts or an empty part are still being typed.

#include <QValidator>

class IP4Validator : public QValidator
{
    Q_OBJECT
public:
    explicit IP4Validator(QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

#endif // IP4VALIDATOR_H
