#pragma once
// Zip archives (deflate) written and read with a progress window. Set FlatNames, FileName and
// OutputPath, call zip_start, then add files and zip_compact, or zip_extract.
#include <QString>
#include <QStringList>

class TBVProgressScope;

class TZipManager {
public:
    TZipManager();
    ~TZipManager();
    TZipManager(const TZipManager&) = delete;
    TZipManager& operator=(const TZipManager&) = delete;

    bool FlatNames = false;   // store files under their bare names
    QString FileName;         // the archive
    QString OutputPath;       // where zip_extract writes
    QString StatusText;       // the progress line

    void zip_start();
    void zip_addfile(const QString& path);
    void zip_adddirectory(const QString& folder);
    void zip_compact();
    void zip_extract();

    QStringList AddedFiles() const { return added_; }
private:
    void progress(double percent);
    QString archive_, output_;
    QStringList added_;
    QStringList entries_;   // entry names, in the order of added_
    TBVProgressScope* window_ = nullptr;
};
