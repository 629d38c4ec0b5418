# Evaluated once the object system is up, in the data directory.
# The object commands are available here; nothing needs setting up yet.
