// The program's dataset against the Firebird client library used directly, on an embedded
// database with 100,000 rows of a typical table (a text key, 5 texts, 2 NUMERIC(15,2), a date, a
// timestamp). Pairs named <name>_subject / <name>_baseline are compared by scripts/bench.
#include "libDB.h"
#include "libDBFirebird.h"
#include "libDBModel.h"
#include "libfiles.h"

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <ibase.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>

using namespace Firebird;

namespace {

// Number of CLIENTE rows inserted once. Both fetch benchmarks mark the run as failed when a fetch
// returns any other count.
constexpr int kRows = 100000;
// The same count is written as FIRST 10000 into the edit query's SQL.
constexpr int kEdits = 10000;

// Fixture shared by every benchmark in this file. It holds the temporary directory, the database
// file inside it and the manager that created it, and it is built only by env().
struct Env {
    // In memory when the system offers it: the edit benchmarks commit every statement.
    QTemporaryDir dir{QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/mercator-bench-XXXXXX")
                                                                 : QDir::tempPath() + QStringLiteral("/mercator-bench-XXXXXX")};
    // Database file name. Direct attaches to it separately through the client library.
    QString path;
    std::unique_ptr<TBVDBManager> m;
};

// The lambda runs once, on the first call, because a function-local static is initialised only
// once. main calls env() before the benchmarks start, so building the table is never timed.
Env& env()
{
    static Env* e = [] {
        auto* x = new Env();
        const QString lock = x->dir.path() + QStringLiteral("/lock");
        QDir().mkpath(lock);
        // Set before the database is created, so the engine keeps its lock files inside the
        // temporary directory.
        qputenv("FIREBIRD_LOCK", lock.toUtf8());
        FileDirInitRoot(x->dir.path() + QStringLiteral("/root/"));
        x->path = x->dir.path() + QStringLiteral("/bench.fdb");
        x->m = std::make_unique<TBVDBManager>();
        x->m->HostName.clear();
        x->m->Database = x->path;
        // qFatal aborts the whole run, since no benchmark can work without the database.
        if (!x->m->CreateDatabase()) qFatal("create: %s", qPrintable(x->m->LastError()));
        x->m->ExecuteSQL(QStringLiteral(
            "CREATE TABLE CLIENTE (CLI_CODIGO VARCHAR(36) NOT NULL PRIMARY KEY, CLI_NOME VARCHAR(100), "
            "CLI_FANTASIA VARCHAR(100), CLI_ENDERECO VARCHAR(100), CLI_CIDADE VARCHAR(60), CLI_EMAIL VARCHAR(100), "
            "CLI_LIMITE NUMERIC(15,2), CLI_SALDO NUMERIC(15,2), CLI_NASCIMENTO DATE, CLI_ALTERADO TIMESTAMP)"));
        {
            // All inserts share one transaction, committed once after the last row.
            TBVTransaction tr(x->m->Connection);
            QStringList names;
            // Prepared once. Each Execute binds its list in the order of the named parameters :K
            // to :T.
            auto st = x->m->Connection->PrepareNamed(
                QStringLiteral("INSERT INTO CLIENTE VALUES (:K, :N, :F, :E, :C, :M, :L, :S, :D, :T)"), names);
            for (int i = 0; i < kRows; ++i) {
                // The key is i in decimal, zero-padded to 36 characters to fill VARCHAR(36). For
                // example, i = 42 gives 34 zeros followed by "42". The padding makes text order
                // equal numeric order, so ORDER BY CLI_CODIGO returns rows in insert order.
                const QString k = QStringLiteral("%1").arg(i, 36, 10, QLatin1Char('0'));
                // The date value cycles through 9,000 values. The timestamp value grows by i/86400
                // per row.
                st->Execute({k, QStringLiteral("Cliente número %1 da Silva").arg(i), QStringLiteral("Fantasia %1").arg(i),
                             QStringLiteral("Rua São João, %1 - Centro").arg(i), QStringLiteral("São Paulo"),
                             QStringLiteral("cliente%1@exemplo.com.br").arg(i), QVariant::fromValue(TBVNumeric(100000 + i, 2)),
                             QVariant::fromValue(TBVNumeric(-i * 3, 2)), 30000.0 + (i % 9000),
                             45000.0 + i / 86400.0});
            }
            tr.Commit();
        }
        return x;
    }();
    return *e;
}

// The machine may be busy: the fastest of several runs is the figure compared.
double minOf(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// Shared by subject and baseline. The baseline reads message fields 0 to 9 by position, so they
// follow this column order.
const QString kSelect = QStringLiteral(
    "SELECT CLI_CODIGO, CLI_NOME, CLI_FANTASIA, CLI_ENDERECO, CLI_CIDADE, CLI_EMAIL, CLI_LIMITE, CLI_SALDO, "
    "CLI_NASCIMENTO, CLI_ALTERADO FROM CLIENTE ORDER BY CLI_CODIGO");

// ---- fetch every row -------------------------------------------------------------------------
void BM_FetchAll_subject(benchmark::State& state)
{
    Env& e = env();
    for (auto _ : state) {
        // Each iteration creates, opens and fully fetches a new query, so the preparation cost is
        // timed, as the baseline prepares inside its loop too.
        auto q = e.m->CreateQuery(kSelect);
        q->Open();
        q->FetchAll();
        if (q->RecordCount() != kRows) state.SkipWithError("row count");
        benchmark::DoNotOptimize(q->RecordCount());
    }
}
// Each repetition times a single full fetch. Of the seven repetitions, the min statistic keeps the
// fastest.
BENCHMARK(BM_FetchAll_subject)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ComputeStatistics("min", minOf);

// The baseline's copy of one row. limite and saldo keep the raw 64-bit value of NUMERIC(15,2) as
// delivered, with no scale applied. nulls holds one flag per column.
struct DirectRow {
    QString key, nome, fantasia, endereco, cidade, email;
    qint64 limite = 0, saldo = 0;
    double nascimento = 0, alterado = 0;
    bool nulls[10] = {};
};

// A plain attachment through the Firebird object interface, as user SYSDBA with the UTF8 character
// set. ThrowStatusWrapper turns errors into exceptions. The members are initialised in declaration
// order, and st needs status, which needs master.
struct Direct {
    IMaster* master = fb_get_master_interface();
    IStatus* status = master->getStatus();
    ThrowStatusWrapper st{status};
    IAttachment* att = nullptr;
    Direct()
    {
        // The parameter buffer is only needed during attachDatabase. It is disposed right after,
        // and the provider is released too, while the attachment remains.
        IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
        IProvider* prov = master->getDispatcher();
        att = prov->attachDatabase(&st, env().path.toUtf8().constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        prov->release();
        dpb->dispose();
    }
    ~Direct()
    {
        // Detach reports errors through st, which wraps status, so status is disposed last.
        att->detach(&st);
        status->dispose();
    }
};

void BM_FetchAll_baseline(benchmark::State& state)
{
    env();
    Direct d;
    auto& st = d.st;
    // Read-only, read committed with record versions, and no waiting on locks.
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    const QByteArray sql = kSelect.toUtf8();
    for (auto _ : state) {
        ITransaction* tra = d.att->startTransaction(&st, sizeof tpb, tpb);
        // Dialect 3. Metadata is prefetched at prepare, so the metadata calls below can use it.
        IStatement* stmt = d.att->prepare(&st, tra, unsigned(sql.size()), sql.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* meta = stmt->getOutputMetadata(&st);
        const unsigned n = meta->getCount(&st);
        // The offset and null-indicator offset of each column inside the output message come from
        // the metadata, so no layout is assumed.
        std::vector<unsigned> off(n), nul(n);
        for (unsigned i = 0; i < n; ++i) {
            off[i] = meta->getOffset(&st, i);
            nul[i] = meta->getNullOffset(&st, i);
        }
        // One message-sized buffer. Each fetchNext overwrites it with the next row.
        std::vector<unsigned char> buf(meta->getMessageLength(&st));
        IResultSet* rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
        std::vector<DirectRow> rows;
        // A VARCHAR arrives as a 2-byte length followed by that many bytes, read here as UTF-8.
        // For example, "São Paulo" has length 10, because ã takes two bytes.
        auto text = [&](unsigned i) {
            const unsigned char* p = buf.data() + off[i];
            return QString::fromUtf8(reinterpret_cast<const char*>(p + 2), *reinterpret_cast<const quint16*>(p));
        };
        while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
            DirectRow r;
            // A non-zero null indicator means the column is NULL. The value bytes are still read
            // below.
            for (unsigned i = 0; i < n; ++i) r.nulls[i] = *reinterpret_cast<const short*>(buf.data() + nul[i]) != 0;
            r.key = text(0);
            r.nome = text(1);
            r.fantasia = text(2);
            r.endereco = text(3);
            r.cidade = text(4);
            r.email = text(5);
            r.limite = *reinterpret_cast<const qint64*>(buf.data() + off[6]);
            r.saldo = *reinterpret_cast<const qint64*>(buf.data() + off[7]);
            // A DATE has no time part, so 0 is passed as the time.
            r.nascimento = FirebirdToDateTime(*reinterpret_cast<const ISC_DATE*>(buf.data() + off[8]), 0);
            const ISC_TIMESTAMP* ts = reinterpret_cast<const ISC_TIMESTAMP*>(buf.data() + off[9]);
            r.alterado = FirebirdToDateTime(ts->timestamp_date, ts->timestamp_time);
            rows.push_back(std::move(r));
        }
        if (rows.size() != size_t(kRows)) state.SkipWithError("row count");
        benchmark::DoNotOptimize(rows.data());
        // The cursor is closed before its metadata and statement are released, and the transaction
        // commits last. Each iteration repeats the whole cycle.
        rs->close(&st);
        meta->release();
        stmt->free(&st);
        tra->commit(&st);
    }
}
BENCHMARK(BM_FetchAll_baseline)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ComputeStatistics("min", minOf);

// ---- the first 100 rows shown in a grid --------------------------------------------------------
void BM_GridFirst100(benchmark::State& state)
{
    Env& e = env();
    for (auto _ : state) {
        auto q = e.m->CreateQuery(kSelect);
        q->Open();
        // The model takes the open query. Rows enter the model only through fetchMore.
        TBVDatasetModel model(q.get());
        while (model.rowCount() < 100 && model.canFetchMore(QModelIndex())) model.fetchMore(QModelIndex());
        int chars = 0;
        // Every cell of the first 100 rows is converted to text, so display formatting is timed.
        // The summed length keeps the work from being optimised away.
        for (int r = 0; r < 100; ++r)
            for (int c = 0; c < model.columnCount(); ++c) chars += model.data(model.index(r, c)).toString().size();
        benchmark::DoNotOptimize(chars);
    }
}
// Five grid openings per repetition, of which the fastest of five repetitions is kept.
BENCHMARK(BM_GridFirst100)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ComputeStatistics("min", minOf);

// ---- 10,000 edits ---------------------------------------------------------------------------
std::unique_ptr<TBVDataset> editQuery()
{
    // Every field is tied to table CLIENTE, and CLI_CODIGO is given as the key, so posted edits
    // can be written back to that table.
    TBVFieldDefList defs;
    for (const char* n : {"CLI_CODIGO", "CLI_NOME", "CLI_FANTASIA", "CLI_ENDERECO", "CLI_CIDADE", "CLI_EMAIL", "CLI_LIMITE",
                          "CLI_SALDO", "CLI_NASCIMENTO", "CLI_ALTERADO"}) {
        TBVFieldDef d;
        d.FieldName = QString::fromLatin1(n);
        d.TableName = QStringLiteral("CLIENTE");
        defs.Add(d);
    }
    return env().m->CreateQuery(defs, QStringLiteral("CLI_CODIGO"), QStringLiteral("CLIENTE"),
                                QStringLiteral("SELECT FIRST 10000 * FROM CLIENTE ORDER BY CLI_CODIGO"));
}

// The reload before each pass is untimed. round grows per pass, so each pass writes values
// different from those already stored.
void BM_Edits10k_subject(benchmark::State& state)
{
    auto q = editQuery();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        q->Close();
        q->Open();
        q->FetchAll();
        q->First();
        ++round;
        state.ResumeTiming();
        // The field references are taken after the reopen and used for the whole pass.
        TBVField& nome = q->FieldByName(QStringLiteral("CLI_NOME"));
        TBVField& saldo = q->FieldByName(QStringLiteral("CLI_SALDO"));
        while (!q->Eof()) {
            q->Edit();
            nome.SetAsString(QStringLiteral("Cliente alterado %1").arg(round));
            // For round 1 this is 101 at scale 2.
            saldo.SetAsNumeric(TBVNumeric(round * 100 + 1, 2));
            q->Post();
            q->Next();
        }
    }
}
BENCHMARK(BM_Edits10k_subject)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(4)->ComputeStatistics("min", minOf);

// q only supplies the current values of the 10,000 rows. The UPDATE is prepared once, in a
// transaction committed right away, and the statement is reused for every row.
void BM_Edits10k_baseline(benchmark::State& state)
{
    auto q = editQuery();
    const QByteArray sql = QStringLiteral(
                               "UPDATE CLIENTE SET CLI_CODIGO = ?, CLI_NOME = ?, CLI_FANTASIA = ?, CLI_ENDERECO = ?, CLI_CIDADE = ?, "
                               "CLI_EMAIL = ?, CLI_LIMITE = ?, CLI_SALDO = ?, CLI_NASCIMENTO = ?, CLI_ALTERADO = ? "
                               "WHERE CLI_CODIGO = ?")
                               .toUtf8();
    Direct d;
    auto& st = d.st;
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
    ITransaction* prep = d.att->startTransaction(&st, sizeof tpb, tpb);
    // Dialect 3, with no prefetch flags.
    IStatement* stmt = d.att->prepare(&st, prep, unsigned(sql.size()), sql.constData(), 3, 0);
    prep->commit(&st);
    IMessageMetadata* in = stmt->getInputMetadata(&st);
    const unsigned n = in->getCount(&st);
    std::vector<unsigned> off(n), nul(n);
    for (unsigned i = 0; i < n; ++i) {
        off[i] = in->getOffset(&st, i);
        nul[i] = in->getNullOffset(&st, i);
    }
    std::vector<unsigned char> buf(in->getMessageLength(&st));
    // The first timed pass is round 101. It writes the name "Cliente alterado 101" and the raw
    // saldo 10101.
    int round = 100;
    for (auto _ : state) {
        state.PauseTiming();
        q->Close();
        q->Open();
        q->FetchAll();
        ++round;
        state.ResumeTiming();
        // One UPDATE is executed and committed per row, matching the subject's one Post per row.
        for (int r = 0; r < q->RecordCount(); ++r) {
            // Clears the null indicator, then writes the 2-byte length and the UTF-8 bytes after
            // it, at parameter i's offset.
            auto putText = [&](unsigned i, const QString& s) {
                const QByteArray b = s.toUtf8();
                *reinterpret_cast<short*>(buf.data() + nul[i]) = 0;
                *reinterpret_cast<quint16*>(buf.data() + off[i]) = quint16(b.size());
                memcpy(buf.data() + off[i] + 2, b.constData(), size_t(b.size()));
            };
            // The key fills both the SET parameter 0 and the WHERE parameter 10, so each row keeps
            // its key.
            const QString key = q->RawValueAt(r, 0).toString();
            putText(0, key);
            putText(1, QStringLiteral("Cliente alterado %1").arg(round));
            // Columns 2 to 5 are written back unchanged.
            for (unsigned c = 2; c <= 5; ++c) putText(c, q->RawValueAt(r, int(c)).toString());
            *reinterpret_cast<short*>(buf.data() + nul[6]) = 0;
            *reinterpret_cast<qint64*>(buf.data() + off[6]) = q->RawValueAt(r, 6).toLongLong();
            *reinterpret_cast<short*>(buf.data() + nul[7]) = 0;
            *reinterpret_cast<qint64*>(buf.data() + off[7]) = round * 100 + 1;
            int days;
            unsigned t;
            // The time part t is ignored for the DATE parameter. Only days is stored.
            FirebirdFromDateTime(q->RawValueAt(r, 8).toDouble(), days, t);
            *reinterpret_cast<short*>(buf.data() + nul[8]) = 0;
            *reinterpret_cast<ISC_DATE*>(buf.data() + off[8]) = days;
            FirebirdFromDateTime(q->RawValueAt(r, 9).toDouble(), days, t);
            *reinterpret_cast<short*>(buf.data() + nul[9]) = 0;
            reinterpret_cast<ISC_TIMESTAMP*>(buf.data() + off[9])->timestamp_date = days;
            reinterpret_cast<ISC_TIMESTAMP*>(buf.data() + off[9])->timestamp_time = t;
            putText(10, key);
            // A new write transaction with waiting on locks is started and committed for each row.
            ITransaction* tra = d.att->startTransaction(&st, sizeof tpb, tpb);
            stmt->execute(&st, tra, in, buf.data(), nullptr, nullptr);
            tra->commit(&st);
        }
    }
    // Released after all repetitions, because the statement is shared by every pass.
    in->release();
    stmt->free(&st);
}
BENCHMARK(BM_Edits10k_baseline)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(4)->ComputeStatistics("min", minOf);

}   // namespace

// The application object exists before env() builds the fixture, and the fixture is built before
// the benchmark library starts timing.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    env();
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
