#pragma once
#include "ui/CjabPageHost.h"

// Makes the Cisco Jabber page from its module in the private plug-in folder, loading the module on
// first use (it stays loaded); null when the module or its entry point is missing.
CjabPageHost* CreateCjabPageFromModule(QObject* parent, const CjabPageHost::Callbacks& callbacks);
