// node_pre.js -- the program under Node sees the process's environment, as
// the native program does.
Module.preRun = Module.preRun || [];
Module.preRun.push(() => { Object.assign(ENV, process.env); });
