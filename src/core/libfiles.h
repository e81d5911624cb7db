#pragma once
// Folder layout of the install root and the file routines. The install root is the parent of the
// executable's folder; every folder path returned ends with "/" and is created when missing.
#include "libDateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

void FileDirInit();
// Tests and tools: lay the folders under another install root (ending with "/").
void FileDirInitRoot(const QString& root);
QString FileDirRootPath();   // the install root ("" before FileDirInit)

QString FileDirImagens();
QString FileDirTemp();
QString FileDirLogs();
QString FileDirConfigura();
QString FileDirSons();
QString FileDirDados();
QString FileDirSQL();
QString FileDirUpdate();
QString FileDirEstrutura();
QString FileDirRoot(const QString& stored);
QString FileDirUp(const QString& folder, int levels);
QString FileDirUpExe(int levels);
QString FileSystemDir();
QString FileExePath();   // full path of the running executable

// Decodes file bytes: UTF-8 (a BOM skipped), else Windows-1252.
QString FileDecode(const QByteArray& bytes);
QString FileRead(const QString& fileName);
void FileWrite(const QString& fileName, const QString& text);
void FileWriteAdd(const QString& fileName, const QString& text, int limit);
void FileConvertToUTF8(const QString& fileName);

void FileSearch(const QString& pathWithMasks, bool recursive, QStringList& list);
// 64-bit: a file of 5 GiB answers its whole size.
qint64 FileSearchSize(const QString& pathOrMask);
QString FileSizeToText(double bytes);
TDateTime FileCreationDate(const QString& pathOrMask);
bool FileInUse(const QString& fileName);
bool FileDeleteDir(const QString& folder);
// A freedesktop launcher (".desktop") on the user's desktop folder.
void FileCreateDesktopShortcut(const QString& target, const QString& arguments, const QString& name);
// SHA-256 of a file's bytes as 64 lower-case hexadecimal digits; empty when it cannot be read.
QString FileSha256(const QString& fileName);
