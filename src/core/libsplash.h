#pragma once
// The splash picture shown while the data module starts the database.
void splash_start();
void splash_finish();
bool splash_shown();
