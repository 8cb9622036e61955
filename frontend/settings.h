// The settings file.
#pragma once

void WriteSettings();
