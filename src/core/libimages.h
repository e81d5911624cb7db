#pragma once
// Picture files and image columns: resized copies (thumbnails of fixed proportions), shrinking in
// place, and the image type told from the first bytes. Resampling is a separable Lanczos filter
// of radius 2.
#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;
class TBVField;

// Writes FileName with its extension replaced by Suffix + the extension, Width pixels wide;
// Ratio > 0 crops to height = Ratio x Width around the centre. Only .jpg, .jpeg and .png files.
void ImageResize(const QString& FileName, const QString& Suffix, int Width, double Ratio);
// Shrinks the picture in place: Percent is the share removed from each side.
void ImageReduzir(const QString& FileName, double Percent);
// "bmp", "gif", "png", "jpg", "ico" or "" from the first four bytes; the stream ends at position 0.
void ImageDecodeType(QIODevice& Stream, QString& Type);
// An image column's bytes, written unchanged.
void ImageBlobToFile(const TBVField& Field, const QString& FileName);
void ImageBlobType(const TBVField& Field, QString& Type);
// The same over bytes already read.
void ImageBlobToFile(const QByteArray& Field, const QString& FileName);
void ImageBlobType(const QByteArray& Field, QString& Type);

// The resampler: src scaled to width x height with a Lanczos kernel of radius 2 (widened by the
// scale factor when shrinking, so detail is filtered rather than skipped).
QImage ImageLanczosResample(const QImage& src, int width, int height);
