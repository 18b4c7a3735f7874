// A shared object that is no plug-in: it exports no entry points.
extern "C" int not_a_plugin(void) { return 1; }
