#pragma once

class CTableViewModel_Send;

// The output directory rescan without widgets: both send lists resynchronised with one listing
// of the output directory for the running procedure (rows kept by file name, new ones added,
// vanished ones removed), both put into listing order, then the queue sorted. Returns the
// number of files listed.
int rescanSendLists(CTableViewModel_Send &queue, CTableViewModel_Send &failed, int processMode);
