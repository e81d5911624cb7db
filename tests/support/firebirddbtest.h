#pragma once
// A test with a fresh empty database: `m_` is the connected manager, `exec` runs one statement and
// fails the test with the server's message when it does not succeed.
#include "firebirdtestdb.h"
#include "testsupport.h"

class FirebirdDbTest : public MercatorTest {
protected:
    void SetUp() override
    {
        MercatorTest::SetUp();
        db_ = std::make_unique<FirebirdTestDb>();
        ASSERT_TRUE(db_->Ok()) << db_->Error().toStdString();
        m_ = &db_->Manager();
    }
    void TearDown() override
    {
        db_.reset();
        MercatorTest::TearDown();
    }
    void exec(const QString& sql, const TBVParams& p = {})
    {
        ASSERT_TRUE(m_->ExecuteSQL(sql, p)) << sql.toStdString() << " -> " << m_->LastError().toStdString();
    }
    std::unique_ptr<FirebirdTestDb> db_;
    TBVDBManager* m_ = nullptr;
};
