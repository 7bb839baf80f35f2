/*
 * Declares a plain value record with a getter and a setter for nearly every field. The getters
 * return copies, and the setters store what they get without checking, trimming or signalling, so
 * any rule about a value has to be kept by the caller. The fields do not influence one another:
 * changing the mode, for instance, leaves the automat number and the operator lines as they were.
 * read() overwrites whatever the setters stored before it, so load first and edit afterwards.
 */
#ifndef TREGISTRATIONPARAMETERS_H
#define TREGISTRATIONPARAMETERS_H

// Every registration parameter of a register while the user walks through registration: work
// modes and flags, taxation, agent kinds, the user's lines, the numbers, the ОФД and the
// authorised person. Filled from the ФН, from a .fnp file or emptied; kept in a .fnp file as a
// binary JSON object under the 40 keys of read() and write().

#include <QJsonObject>
#include <QString>

// Holds nothing but values, so a copy of the record is independent of the original and can be
// edited or dropped freely.
class TRegistrationParameters
{
public:
    // Gives the empty record: numbers 0, flags false, texts empty. Assigning a fresh object is
    // therefore a way to clear everything, "ffd" included.
    TRegistrationParameters();

    // Replaces every field, "ffd" included, with the value under its key; a missing key or a
    // value of another type gives the field's zero value.
    void read(const QJsonObject& json);
    // Sets the 40 keys; the record stays as it is.
    void write(QJsonObject& json) const;

    // The file's format version: only read() and write() touch it.
    qint32 ffd() const { return m_ffd; }
    // The whole byte is handed over, and no bit is checked or masked here. The same holds for
    // taxation() and agent().
    quint8 mode() const { return m_mode; }
    void setMode(quint8 value) { m_mode = value; }
    // The JSON keys follow the member names, not the accessor names: this flag is m_fe and "fe".
    // Renaming an accessor is harmless to stored files, while changing a key makes older files
    // read as false.
    bool saleOfExcisableGoods() const { return m_fe; }
    void setSaleOfExcisableGoods(bool value) { m_fe = value; }
    bool flagOfGambling() const { return m_fg; }
    void setFlagOfGambling(bool value) { m_fg = value; }
    bool flagOfLottery() const { return m_fl; }
    void setFlagOfLottery(bool value) { m_fl = value; }
    // Kept apart from the automat number: setting this flag neither clears nor requires that text.
    bool severalAutomates() const { return m_fsa; }
    void setSeveralAutomates(bool value) { m_fsa = value; }
    bool mobileTraiding() const { return m_fmt; }
    void setMobileTraiding(bool value) { m_fmt = value; }
    // Stored under "machine". An empty text stands for no number.
    QString automatNumber() const { return m_machine; }
    void setAutomatNumber(const QString& value) { m_machine = value; }
    quint8 taxation() const { return m_taxation; }
    void setTaxation(quint8 value) { m_taxation = value; }
    quint8 agent() const { return m_agent; }
    void setAgent(quint8 value) { m_agent = value; }
    QString user1() const { return m_user1; }
    void setUser1(const QString& value) { m_user1 = value; }
    QString user2() const { return m_user2; }
    void setUser2(const QString& value) { m_user2 = value; }
    QString user3() const { return m_user3; }
    void setUser3(const QString& value) { m_user3 = value; }
    QString user4() const { return m_user4; }
    void setUser4(const QString& value) { m_user4 = value; }
    QString user5() const { return m_user5; }
    void setUser5(const QString& value) { m_user5 = value; }
    QString user6() const { return m_user6; }
    void setUser6(const QString& value) { m_user6 = value; }
    // Separate from the place lines below, and filling one group does not fill the other.
    QString address1() const { return m_address1; }
    void setAddress1(const QString& value) { m_address1 = value; }
    QString address2() const { return m_address2; }
    void setAddress2(const QString& value) { m_address2 = value; }
    QString address3() const { return m_address3; }
    void setAddress3(const QString& value) { m_address3 = value; }
    QString address4() const { return m_address4; }
    void setAddress4(const QString& value) { m_address4 = value; }
    QString address5() const { return m_address5; }
    void setAddress5(const QString& value) { m_address5 = value; }
    QString address6() const { return m_address6; }
    void setAddress6(const QString& value) { m_address6 = value; }
    QString place1() const { return m_place1; }
    void setPlace1(const QString& value) { m_place1 = value; }
    QString place2() const { return m_place2; }
    void setPlace2(const QString& value) { m_place2 = value; }
    QString place3() const { return m_place3; }
    void setPlace3(const QString& value) { m_place3 = value; }
    QString place4() const { return m_place4; }
    void setPlace4(const QString& value) { m_place4 = value; }
    QString place5() const { return m_place5; }
    void setPlace5(const QString& value) { m_place5 = value; }
    QString place6() const { return m_place6; }
    void setPlace6(const QString& value) { m_place6 = value; }
    // This and the other numbers are texts, so leading zeros are kept.
    QString rn() const { return m_rn; }
    void setRN(const QString& value) { m_rn = value; }
    QString inn() const { return m_inn; }
    void setINN(const QString& value) { m_inn = value; }
    QString serialNumber() const { return m_sn; }
    void setSerialNumber(const QString& value) { m_sn = value; }
    QString siteFNS() const { return m_site; }
    void setSiteFNS(const QString& value) { m_site = value; }
    // The name is stored under "ofd" and the number under "innofd".
    QString nameOFD() const { return m_ofd; }
    void setNameOFD(const QString& value) { m_ofd = value; }
    QString innOFD() const { return m_innofd; }
    void setINNOFD(const QString& value) { m_innofd = value; }
    QString email() const { return m_email; }
    void setEmail(const QString& value) { m_email = value; }
    // Four lines here, unlike the six of the user, address and place groups.
    QString operator1() const { return m_operator1; }
    void setOperator1(const QString& value) { m_operator1 = value; }
    QString operator2() const { return m_operator2; }
    void setOperator2(const QString& value) { m_operator2 = value; }
    QString operator3() const { return m_operator3; }
    void setOperator3(const QString& value) { m_operator3 = value; }
    QString operator4() const { return m_operator4; }
    void setOperator4(const QString& value) { m_operator4 = value; }
    QString operatorINN() const { return m_oinn; }
    void setOperatorINN(const QString& value) { m_oinn = value; }

private:
    // The built-in types need these initialisers, since the defaulted constructor would otherwise
    // leave them undefined; a QString starts empty by itself.
    qint32 m_ffd = 0;
    quint8 m_mode = 0;
    bool m_fe = false;
    bool m_fg = false;
    bool m_fl = false;
    bool m_fsa = false;
    bool m_fmt = false;
    QString m_machine;
    quint8 m_taxation = 0;
    quint8 m_agent = 0;
    QString m_user1;
    QString m_user2;
    QString m_user3;
    QString m_user4;
    QString m_user5;
    QString m_user6;
    QString m_address1;
    QString m_address2;
    QString m_address3;
    QString m_address4;
    QString m_address5;
    QString m_address6;
    QString m_place1;
    QString m_place2;
    QString m_place3;
    QString m_place4;
    QString m_place5;
    QString m_place6;
    QString m_rn;
    QString m_inn;
    QString m_sn;
    QString m_site;
    QString m_ofd;
    QString m_innofd;
    QString m_email;
    QString m_operator1;
    QString m_operator2;
    QString m_operator3;
    QString m_operator4;
    QString m_oinn;
};

#endif // TREGISTRATIONPARAMETERS_H
