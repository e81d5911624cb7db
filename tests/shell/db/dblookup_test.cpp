// The database lookup input over a real database.
#include "firebirdtestdb.h"
#include "../shelltest.h"

#include "libDialogs.h"

#include <QComboBox>

// Fixture that gives each test a fresh Firebird database holding a FORMAPAGTO table with codes 1,
// 2 and 3, built on top of the shell fixture.
class DBLookupTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        db_ = std::make_unique<FirebirdTestDb>();
        // Stops the test here, with the database's own error, when it could not be created, so no
        // SQL runs against a missing database.
        ASSERT_TRUE(db_->Ok()) << db_->Error().toStdString();
        // The statements run in the listed order, because the table must exist before the inserts,
        // and each failure reports the manager's last error.
        for (const char* sql : {"CREATE TABLE FORMAPAGTO (FPG_CODIGO INTEGER NOT NULL PRIMARY KEY, FPG_NOME VARCHAR(40))",
                                "INSERT INTO FORMAPAGTO VALUES (1, 'Dinheiro')", "INSERT INTO FORMAPAGTO VALUES (2, 'Cartão')",
                                "INSERT INTO FORMAPAGTO VALUES (3, 'Pix')"})
            ASSERT_TRUE(db_->Manager().ExecuteSQL(QString::fromUtf8(sql))) << db_->Manager().LastError().toStdString();
    }
    void TearDown() override
    {
        // Releases the database before the shell fixture tears down, the reverse of the order used
        // in SetUp.
        db_.reset();
        ShellTest::TearDown();
    }
    std::unique_ptr<FirebirdTestDb> db_;
};

TEST_F(DBLookupTest, ShowsTheRowOfTheInitialKeyAndAnswersTheChosenKey)
{
    useRealForms();
    QString shown;
    QStringList items;
    // The callback runs on the modal window once it opens: it records the preselected text and
    // every item, then picks index 2 and confirms with Return.
    WhenModal([&](QWidget* w) {
        auto* c = w->findChild<QComboBox*>(QStringLiteral("ctinput"));
        if (!c) return;
        shown = c->currentText();
        for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
        // Index 2 is the third row in FPG_CODIGO order, 'Pix', so the key answered is 3.
        c->setCurrentIndex(2);
        SendKey(w, Qt::Key_Return);
    });
    QVariant key;
    const QString sql = QStringLiteral("SELECT FPG_CODIGO, FPG_NOME FROM FORMAPAGTO ORDER BY FPG_CODIGO");
    // The initial key 2 preselects 'Cartão'; with two list fields the combo shows the second one,
    // so the items are names, not codes.
    EXPECT_TRUE(DialogInputDBLookup(QStringLiteral("Forma"), QStringLiteral("Forma:"), sql, QStringLiteral("FPG_CODIGO"),
                                    QStringLiteral("FPG_CODIGO;FPG_NOME"), &db_->Manager(), 2, key));
    EXPECT_EQ(shown, QStringLiteral("Cartão"));
    EXPECT_EQ(items, (QStringList{QStringLiteral("Dinheiro"), QStringLiteral("Cartão"), QStringLiteral("Pix")}));
    EXPECT_EQ(key.toInt(), 3);

    // Scripted: the key travels as the control's value; cancelled keeps the initial key.
    SetDialogProvider(dialogs_);
    // The scripted value is the key itself, not a row index, so key becomes 1.
    dialogs_->Queue(QVariantMap{{QStringLiteral("ctinput"), 1}});
    EXPECT_TRUE(DialogInputDBLookup(QStringLiteral("Forma"), QStringLiteral("Forma:"), sql, QStringLiteral("FPG_CODIGO"),
                                    QStringLiteral("FPG_NOME"), &db_->Manager(), QVariant(), key));
    EXPECT_EQ(key.toInt(), 1);
    // Nothing is queued, so the scripted dialog is cancelled: the call returns false and key is
    // set to the initial 2, replacing the 1 from the previous call.
    EXPECT_FALSE(DialogInputDBLookup(QStringLiteral("Forma"), QStringLiteral("Forma:"), sql, QStringLiteral("FPG_CODIGO"),
                                     QStringLiteral("FPG_NOME"), &db_->Manager(), 2, key));
    EXPECT_EQ(key.toInt(), 2);
}
