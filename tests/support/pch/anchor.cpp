// Compiled only so that the test executables' shared prefix header has a target.
