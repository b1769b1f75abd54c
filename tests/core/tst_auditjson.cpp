#include "core/db/audit.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace korvessa;
using namespace Qt::StringLiterals;

// The trail's JSON and hashes are written by hand into bytes: texts of every
// kind must read back as they were, and an entry's hash must stay the one
// its fields give, so that entries stored long ago still verify.
class TestAuditJson : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textsReadBack_data();
    void textsReadBack();
    void hashIsOverTheFieldsAsUtf8_data();
    void hashIsOverTheFieldsAsUtf8();
};

void TestAuditJson::textsReadBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("plain") << u"F240506001"_s;
    QTest::newRow("chinese") << u"特別盈餘公積"_s;
    QTest::newRow("two-byte letters") << u"café ünd ©"_s;
    QTest::newRow("quote and backslash") << u"引號\"與\\斜線"_s;
    QTest::newRow("controls") << u"a\nb\tc\rd\u0001e"_s;
    QTest::newRow("beyond the basic plane") << u"碼😀𠀋字"_s;
    QTest::newRow("surrogate then quote") << u"😀\""_s;
}

void TestAuditJson::textsReadBack()
{
    QFETCH(QString, text);
    QByteArray out;
    audit::JsonWriter w(out);
    w.beginObject().key(u"text").text(text).key(u"utf8").utf8(text.toUtf8()).key(u"鍵").text(text).endObject();
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(out, &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + u' ' + QString::fromUtf8(out)));
    QCOMPARE(o.value(u"text").toString(), text);
    QCOMPARE(o.value(u"utf8").toString(), text);
    QCOMPARE(o.value(u"鍵").toString(), text);
    QCOMPARE(QJsonDocument::fromJson(audit::json({ { u"v"_s, text } })).object().value(u"v").toString(), text);
}

void TestAuditJson::hashIsOverTheFieldsAsUtf8_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << u"admin"_s;
    QTest::newRow("chinese") << u"示範公司"_s;
    QTest::newRow("beyond the basic plane") << u"😀使用者"_s;
}

void TestAuditJson::hashIsOverTheFieldsAsUtf8()
{
    QFETCH(QString, text);
    audit::Entry e;
    e.comp = text;
    e.seq = 42;
    e.time = u"2024/05/06 10:11:12.345"_s;
    e.user = text;
    e.program = u"C201"_s;
    e.table = u"fincm"_s;
    e.key = text + u"1"_s;
    e.before = {};
    e.after = "{\"finm_pre\":\"" + text.toUtf8() + "\"}";
    e.previousHash = QString(64, u'a');
    // Each field as its length in bytes, a colon and its UTF-8 bytes.
    QCryptographicHash sha(QCryptographicHash::Sha256);
    for (const QByteArray& field : { e.comp.toUtf8(), QByteArray("42"), e.time.toUtf8(), e.user.toUtf8(),
             e.program.toUtf8(), e.table.toUtf8(), e.key.toUtf8(), e.before, e.after, e.previousHash.toUtf8() }) {
        sha.addData(QByteArray(QByteArray::number(field.size()) + ':' + field));
    }
    QCOMPARE(audit::hashOf(e), QString::fromLatin1(sha.result().toHex()));
}

QTEST_GUILESS_MAIN(TestAuditJson)
#include "tst_auditjson.moc"
