#ifndef REGISTRATIONPARAMETERSFILE_H
#define REGISTRATIONPARAMETERSFILE_H

// The .fnp file of a registration record: one binary JSON object under the record's 40 keys.
// The pages ask for the file name and show the boxes; these two do the reading and writing.

#include "tregistrationparameters.h"

#include <QByteArray>
#include <QString>

class QIODevice;
class QWidget;

enum class FnpFileResult
{
    Done,
    // The user closed the file dialog without a name.
    Cancelled,
    // The file could not be opened; the description says why.
    OpenFailed,
    // Not a binary JSON object (or too large to be one of ours): nothing taken from it.
    Damaged,
    // Opened, but the new contents could not be written in full; the old file is as it was.
    WriteFailed
};

// Titles of the boxes the pages show for each failure.
QString fnpOpenFailedTitle();
QString fnpDamagedTitle();
QString fnpWriteFailedTitle();

// The open dialog's title and the filter of both dialogs.
QString fnpOpenDialogTitle();
QString fnpFileFilter();
// Where a new parameter file is proposed: the person's documents folder, or the home folder
// when there is none; never the program's own folder, where an installed program keeps it.
QString fnpSaveFolder();

// A file larger than this is none of ours and is not read.
constexpr qint64 FnpMaxFileSize = 1024 * 1024;

// Reads the file into the record; on any failure the record is left as it was. description
// gets the file system's reason for a failed open.
FnpFileResult loadRegistrationParameters(const QString& path, TRegistrationParameters& record,
                                         QString* description = nullptr);
// The same from bytes that come from elsewhere (a buffer, a stream); name stands for the file.
FnpFileResult loadRegistrationParameters(QIODevice& device, const QString& name,
                                         TRegistrationParameters& record, QString* description = nullptr);
// Asks for a file with the open dialog (no start folder) and loads it; the page shows the box
// of a failure. path gets the name chosen.
FnpFileResult chooseAndLoadRegistrationParameters(QWidget* parent, TRegistrationParameters& record,
                                                  QString* path = nullptr, QString* description = nullptr);
// The bytes of a record as a file holds them.
QByteArray registrationParametersBytes(const TRegistrationParameters& record);
// Replaces the file's contents with the record's bytes, all or nothing. A damaged file in its
// place is kept aside first; on Done, description then says where (else it is emptied).
FnpFileResult saveRegistrationParameters(const QString& path, const TRegistrationParameters& record,
                                         QString* description = nullptr);

#endif // REGISTRATIONPARAMETERSFILE_H
