// Dataset side of the record module: provisional until the database layer is available.
#include "libCase.h"

TCaseField::~TCaseField() = default;
void TCaseForm::CreateDataset() {}
bool TCaseForm::DatasetInEdit() const { return false; }
bool TCaseForm::OpenDataset(const QString&, const QString&, bool, int, int) { return false; }
void TCaseForm::SetDefaultValues() {}
bool TCaseForm::ExecuteInsert() { return false; }
