#pragma once
// Shared test support: every test runs in a fresh temporary install root with the Brazilian
// regional formats and the scripted dialog provider, tracing blocked as on a new workstation.
#include "libDialogSeam.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>

class MercatorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Path inside the temporary install root.
    QString rootPath(const QString& rel = QString()) const;
    // Writes a file under the install root (folders created), UTF-8.
    void writeFile(const QString& rel, const QByteArray& content) const;
    QByteArray readFile(const QString& rel) const;

    std::unique_ptr<QTemporaryDir> root_;
    std::shared_ptr<TBVScriptedDialogProvider> dialogs_;
};

// The folder of the shared public data ("../shared/data" beside the checkout).
QString SharedDataDir();
QString SourceDir();
