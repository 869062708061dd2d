# The marker file switches the debug mode on; only its existence counts.
: > vqzmw.867
