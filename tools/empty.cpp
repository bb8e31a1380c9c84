// Keeps the writers library non-empty while no tool has writers of its own.
