#ifndef LINKJOIN_H
#define LINKJOIN_H

// The one wiring between the protocol layer and a link: the layer's frames and single bytes
// go to the link, the link's bytes and reports come back. Every link is joined the same way;
// the signals a link type never emits simply never fire.

class TCommonProtocolLayer;
class TInterfaceThread;

// Joining twice adds nothing.
void joinLink(TCommonProtocolLayer& layer, TInterfaceThread& link);
// Undoes joinLink: nothing passes between the two any more, in either direction. A command
// frame that the link had not begun to write is withdrawn, and the layer told (frameWithheld).
void partLink(TCommonProtocolLayer& layer, TInterfaceThread& link);

#endif // LINKJOIN_H
