// Resource identifiers of the starter.
#pragma once

#define IDD_DRIVEFORM 100
#define IDC_DRIVEGROUPBOX 1001
#define IDC_DRIVELABEL 1002
#define IDC_DRIVECOMBOBOX 1003
