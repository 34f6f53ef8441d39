// Test machine: filled in by the core work.
