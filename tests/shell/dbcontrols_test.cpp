// The data-aware controls over a memory dataset, through the one binder.
#include "shelltest.h"

#include "libDB.h"
#include "libDBControls.h"
#include "libDBModel.h"
#include "libForms.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

// Fixture: a memory dataset with five columns and three rows, Ana/PIX/2024-03-15, Bia/DINHEIRO/no
// date and Caio/no FORMA/2024-01-02, with the cursor on Ana.
class DBControlsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Fields are added between Start and Open; Finish in TearDown closes the same dataset.
        m_.Start();
        m_.AddField(QStringLiteral("NOME"), ftString, 60);
        m_.AddField(QStringLiteral("OBS"), ftMemo, 0);
        m_.AddField(QStringLiteral("FORMA"), ftString, 20);
        m_.AddField(QStringLiteral("DATA"), ftDate, 0);
        m_.AddField(QStringLiteral("VALOR"), ftFloat, 0);
        m_.Open();
        add(QStringLiteral("Ana"), QStringLiteral("PIX"), QDate(2024, 3, 15));
        add(QStringLiteral("Bia"), QStringLiteral("DINHEIRO"), QDate());
        add(QStringLiteral("Caio"), QString(), QDate(2024, 1, 2));
        // Moves the cursor back to Ana after the appends, since every test starts from the first
        // row.
        ds()->First();
    }
    void TearDown() override
    {
        m_.Finish();
        ShellTest::TearDown();
    }
    TBVDataset* ds() { return m_.Dataset.get(); }
    // Appends and posts one row; an empty forma or an invalid date leaves that column NULL, which
    // is how Bia's DATA and Caio's FORMA stay empty.
    void add(const QString& nome, const QString& forma, const QDate& d)
    {
        ds()->Append();
        ds()->FieldByName(QStringLiteral("NOME")).SetValue(nome);
        if (!forma.isEmpty()) ds()->FieldByName(QStringLiteral("FORMA")).SetValue(forma);
        if (d.isValid()) ds()->FieldByName(QStringLiteral("DATA")).SetValue(d);
        ds()->Post();
    }
    TBVMemoryDataset m_;
};

TEST_F(DBControlsTest, ControlsFollowTheCursorAndWriteTheirColumn)
{
    // Every control binds through SetDataSource and then SetDataField, and shows the current row's
    // value straight away.
    TDBEdit edit;
    edit.SetDataSource(m_.DataSource.get());
    edit.SetDataField(QStringLiteral("NOME"));
    TDBComboBox combo;
    combo.SetItems({QStringLiteral("DINHEIRO"), QStringLiteral("PIX")});
    combo.SetDataSource(m_.DataSource.get());
    combo.SetDataField(QStringLiteral("FORMA"));
    TDBMemo memo;
    memo.SetDataSource(m_.DataSource.get());
    memo.SetDataField(QStringLiteral("OBS"));
    TDBDateTimePicker date;
    date.SetKind(dtkDate);
    date.SetDataSource(m_.DataSource.get());
    date.SetDataField(QStringLiteral("DATA"));

    EXPECT_EQ(edit.text(), QStringLiteral("Ana"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("PIX"));
    EXPECT_EQ(date.date(), QDate(2024, 3, 15));
    // One Next moves all four bound controls to Bia's row together.
    ds()->Next();
    EXPECT_EQ(edit.text(), QStringLiteral("Bia"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("DINHEIRO"));
    EXPECT_TRUE(date.IsNull());
    // A NULL date is shown as the text 'NÃO INFORMADO' instead of a date.
    EXPECT_EQ(date.text(), QStringLiteral("NÃO INFORMADO"));

    // Typing writes the column and puts the dataset into edit mode.
    edit.setText(QStringLiteral("Beatriz"));
    // Qt emits textEdited only for user edits, not for setText, so the test emits it itself to
    // stand for typing.
    Q_EMIT edit.textEdited(edit.text());
    EXPECT_EQ(ds()->State(), dsEdit);
    EXPECT_EQ(ds()->FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Beatriz"));
    // The memo, combo and picker write their columns without an extra signal, and all three
    // changes are posted in the same edit.
    memo.setPlainText(QStringLiteral("linha 1\nlinha 2"));
    combo.setCurrentIndex(1);
    date.setDate(QDate(2024, 5, 1));
    ds()->Post();
    EXPECT_EQ(ds()->FieldByName(QStringLiteral("OBS")).AsString(), QStringLiteral("linha 1\nlinha 2"));
    EXPECT_EQ(ds()->FieldByName(QStringLiteral("FORMA")).AsString(), QStringLiteral("PIX"));
    EXPECT_EQ(ds()->FieldByName(QStringLiteral("DATA")).Value().toDate(), QDate(2024, 5, 1));

    // Delete on a list combo and on the picker clears the column.
    int k = Qt::Key_Delete;
    EXPECT_TRUE(ProcessKeyDown(&combo, k, Qt::NoModifier));
    EXPECT_TRUE(ds()->FieldByName(QStringLiteral("FORMA")).IsNull());
    k = Qt::Key_Delete;
    EXPECT_TRUE(ProcessKeyDown(&date, k, Qt::NoModifier));
    EXPECT_TRUE(ds()->FieldByName(QStringLiteral("DATA")).IsNull());
    EXPECT_TRUE(date.IsNull());
}

// Letter A on the picker shows the holiday list for the year of the row's date, 2024 from Ana's
// row.
TEST_F(DBControlsTest, DataAwarePickerKeys)
{
    TDBDateTimePicker date;
    date.SetKind(dtkDate);
    date.SetDataSource(m_.DataSource.get());
    date.SetDataField(QStringLiteral("DATA"));
    int k = Qt::Key_A;
    EXPECT_TRUE(ProcessKeyDown(&date, k, Qt::NoModifier));
    EXPECT_TRUE(dialogs_->LastText().startsWith(QStringLiteral("FERIADOS DE 2024\r\n")));

    // Keypad plus on an empty column: the current date first, then one day more.
    ds()->Next();
    k = Qt::Key_Plus;
    EXPECT_TRUE(ProcessKeyDown(&date, k, Qt::KeypadModifier));
    EXPECT_EQ(ds()->FieldByName(QStringLiteral("DATA")).Value().toDate(), QDate::currentDate().addDays(1));
    ds()->Post();

    // A read-only column: Delete passes on and the value stays.
    ds()->FieldByName(QStringLiteral("DATA")).ReadOnly = true;
    k = Qt::Key_Delete;
    EXPECT_FALSE(ProcessKeyDown(&date, k, Qt::NoModifier));
    EXPECT_EQ(k, int(Qt::Key_Delete));
    EXPECT_FALSE(ds()->FieldByName(QStringLiteral("DATA")).IsNull());
}

// The key is written into a separate one-row store, while the list rows come from the fixture's
// dataset.
TEST_F(DBControlsTest, LookupComboWritesTheKeyOfTheChosenRow)
{
    TBVMemoryDataset store;
    store.Start();
    store.AddField(QStringLiteral("FLD_KEY"), ftString, 60);
    store.Open();
    store.Dataset->Append();
    TDBLookupComboBox lookup;
    // NOME is the key and the second list field is the one shown, so row 0 reads 'PIX' rather than
    // 'Ana'.
    lookup.SetListSource(m_.DataSource.get(), QStringLiteral("NOME"), QStringLiteral("NOME;FORMA"), 1);
    lookup.SetDataSource(store.DataSource.get());
    lookup.SetDataField(QStringLiteral("FLD_KEY"));
    ASSERT_EQ(lookup.count(), 3);
    EXPECT_EQ(lookup.itemText(0), QStringLiteral("PIX"));   // the second list field is shown
    // The store's FLD_KEY is still NULL, so no row is selected.
    EXPECT_EQ(lookup.currentIndex(), -1);
    lookup.setCurrentIndex(1);
    // Choosing row 1 gives Bia's key; setting the key 'Caio' selects row 2.
    EXPECT_EQ(lookup.KeyValue().toString(), QStringLiteral("Bia"));
    lookup.SetKeyValue(QStringLiteral("Caio"));
    EXPECT_EQ(lookup.currentIndex(), 2);
    int k = Qt::Key_Delete;
    // Delete clears the key to an invalid QVariant and removes the selection.
    EXPECT_TRUE(ProcessKeyDown(&lookup, k, Qt::NoModifier));
    EXPECT_FALSE(lookup.KeyValue().isValid());
    EXPECT_EQ(lookup.currentIndex(), -1);
    store.Finish();
}

TEST_F(DBControlsTest, FormRequiredDataAwareControlsAndGrid)
{
    TBVForm f;
    f.FormStart(QStringLiteral("x"), 450, true, false, true);
    f.FormButtons({fbOk, fbCancel}, {VK_F2, VK_ESCAPE}, false);
    auto* edit = qobject_cast<TDBEdit*>(f.FormAddControl(QStringLiteral("ctforma"), QStringLiteral("Forma:"), 0,
                                                         QStringLiteral("REQUIRED;"), QStringLiteral("TDBEdit")));
    auto* grid = qobject_cast<TDBGrid*>(f.FormAddControl(QStringLiteral("grid"), QStringLiteral("Lista"), 0, QString(),
                                                         QStringLiteral("TDBGrid")));
    ASSERT_TRUE(edit && grid);
    // The grid's parent is given a height of 150.
    EXPECT_EQ(grid->parentWidget()->height(), 150);
    edit->SetDataSource(m_.DataSource.get());
    edit->SetDataField(QStringLiteral("FORMA"));
    grid->SetDataSource(m_.DataSource.get());
    // Caio's FORMA is NULL, so the required edit is empty and the grid follows the cursor to row
    // 2.
    ds()->Last();   // Caio: no FORMA
    EXPECT_EQ(grid->currentIndex().row(), 2);
    // Confirming with no values fails the REQUIRED check: the form stays unconfirmed and reports
    // exactly one error naming the caption 'Forma'.
    dialogs_->Queue(true);
    EXPECT_FALSE(f.FormShowModal());
    EXPECT_EQ(TextsOf(*dialogs_, TDialogKind::Error), QStringList{QStringLiteral("É necessário preencher o campo \"Forma\"!")});
    // The scripted value reaches the control and, through its binding, the dataset column.
    dialogs_->Queue(QVariantMap{{QStringLiteral("ctforma"), QStringLiteral("CHEQUE")}});
    EXPECT_TRUE(f.FormShowModal());
    EXPECT_EQ(f.GetValueStr(QStringLiteral("ctforma")), QStringLiteral("CHEQUE"));
    EXPECT_EQ(ds()->FieldByName(QStringLiteral("FORMA")).AsString(), QStringLiteral("CHEQUE"));
    ds()->Post();

    // Home and End in the grid move the dataset; a click on a row moves the cursor.
    int k = Qt::Key_Home;
    ProcessKeyDown(grid, k, Qt::NoModifier);
    EXPECT_EQ(ds()->RecNo(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    k = Qt::Key_End;
    ProcessKeyDown(grid, k, Qt::NoModifier);
    EXPECT_EQ(ds()->RecNo(), 3);
    // Selecting a grid row moves the dataset to it; column 0 of the model is NOME.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    EXPECT_EQ(ds()->RecNo(), 2);
    EXPECT_EQ(grid->model()->data(grid->model()->index(1, 0)).toString(), QStringLiteral("Bia"));
}

// LoadImageFromField uses an existing miniature file first, then the column's bytes, and the
// no-image picture when the column is NULL.
TEST_F(DBControlsTest, ImageFromBlobColumnOrMiniatureFile)
{
    TBVMemoryDataset m;
    m.Start();
    m.AddField(QStringLiteral("FOTO"), ftBlob, 0);
    m.Open();
    m.Dataset->Append();
    TBVField& foto = m.Dataset->FieldByName(QStringLiteral("FOTO"));
    TImage image;
    // Builds a square PNG of the given size in memory; the sizes 5, 7 and 3 show which source was
    // loaded.
    const auto png = [](const QColor& c, int size) {
        QImage img(size, size, QImage::Format_RGB32);
        img.fill(c);
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        return bytes;
    };
    // NULL: the no-image picture (icon 100).
    writeFile(QStringLiteral("Imagens/window_noimage_big.png"), png(Qt::gray, 5));
    LoadImageFromField(&image, &foto, QString());
    EXPECT_EQ(image.Picture().width(), 5);
    // The column's bytes, unless the miniature file exists.
    foto.SetAsBytes(png(Qt::red, 7));
    // The miniature file does not exist yet, so the 7-pixel image from the column is used.
    LoadImageFromField(&image, &foto, rootPath(QStringLiteral("Temp/mini.png")));
    EXPECT_EQ(image.Picture().width(), 7);
    writeFile(QStringLiteral("Temp/mini.png"), png(Qt::blue, 3));
    LoadImageFromField(&image, &foto, rootPath(QStringLiteral("Temp/mini.png")));
    EXPECT_EQ(image.Picture().width(), 3);
    m.Finish();
}
