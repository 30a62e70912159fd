// The remote panel's log pages, registered in their slots before a panel opens.
#pragma once

void RegisterLogPages();
