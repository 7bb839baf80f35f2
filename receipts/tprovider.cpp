/*
 * Holds one supplier record and copies it to and from a JSON object under the same three keys.
 */
#include "tprovider.h"

namespace
{
// These keys are part of the stored format: after a rename, existing records would read that text
// as empty.
const QString KeyName = QStringLiteral("name");
const QString KeyId = QStringLiteral("id");
const QString KeyPhone = QStringLiteral("phone");
} // namespace

TProvider::TProvider(const QString& qstrName, const QString& qstrId, const QString& qstrPhone)
    : qstrName(qstrName), qstrId(qstrId), qstrPhone(qstrPhone)
{
}

void TProvider::read(const QJsonObject& json)
{
    qstrName = json.value(KeyName).toString();
    qstrId = json.value(KeyId).toString();
    qstrPhone = json.value(KeyPhone).toString();
}

void TProvider::write(QJsonObject& json) const
{
    json[KeyName] = qstrName;
    json[KeyId] = qstrId;
    json[KeyPhone] = qstrPhone;
}

// Exact, case-sensitive match of all three texts.
bool TProvider::operator==(const TProvider& other) const
{
    return qstrName == other.qstrName && qstrId == other.qstrId && qstrPhone == other.qstrPhone;
}
