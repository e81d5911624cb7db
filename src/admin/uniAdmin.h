#pragma once
// The administration layer's entry: installs what the lower layers ask of it (the logged user,
// permissions, settings, the company and its sharing, segments, the logs and the record event
// hub) into their hooks. The program block calls it once, before the data module is created.
void AdminInstall();
