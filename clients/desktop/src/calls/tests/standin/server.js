// A stand-in media room server for the call engine's tests. It speaks the
// classic join (a signal websocket at /rtc, one peer connection for what a
// participant publishes and one for what it receives) and forwards every
// published track to the participants that subscribe to it. One room, no
// persistence; it prints "ready" once it listens.
//
// Environment: STANDIN_PORT (default 7880), STANDIN_SECRET (the key of the
// HS256 tokens), STANDIN_SILENT=1 (accept connections and never answer),
// STANDIN_DEBUG=1 (say on stderr what each participant publishes, asks for
// and is sent).
import crypto from 'node:crypto';
import http from 'node:http';

import * as lk from '@livekit/protocol';
import {
  MediaStreamTrack,
  RTCPeerConnection,
  RTCRtpCodecParameters,
  useSdesMid,
  useSdesRTPStreamId,
  useRepairedRtpStreamId,
  useTransportWideCC,
} from 'werift';
import { WebSocketServer } from 'ws';

const port = Number(process.env.STANDIN_PORT ?? 7880);
const secret = process.env.STANDIN_SECRET ?? '';
const silent = process.env.STANDIN_SILENT === '1';

let serial = 0;
const nextSid = (prefix) => `${prefix}_${(++serial).toString().padStart(8, '0')}`;
const roomSid = nextSid('RM');
const people = new Map(); // sid -> Participant

function verify(token) {
  const [header, payload, signature] = (token ?? '').split('.');
  if (!signature) return null;
  const expected = crypto.createHmac('sha256', secret).update(`${header}.${payload}`).digest('base64url');
  if (expected.length !== signature.length ||
      !crypto.timingSafeEqual(Buffer.from(expected), Buffer.from(signature))) return null;
  const claims = JSON.parse(Buffer.from(payload, 'base64url').toString());
  if (!claims.sub || !claims.video?.roomJoin) return null;
  return claims;
}

function peerConnection() {
  return new RTCPeerConnection({
    codecs: {
      audio: [new RTCRtpCodecParameters({ mimeType: 'audio/opus', clockRate: 48000, channels: 2 })],
      video: [new RTCRtpCodecParameters({
        mimeType: 'video/VP8', clockRate: 90000,
        rtcpFeedback: [{ type: 'nack' }, { type: 'nack', parameter: 'pli' }, { type: 'transport-cc' }],
      })],
    },
    headerExtensions: {
      audio: [useSdesMid()],
      video: [useSdesMid(), useSdesRTPStreamId(), useRepairedRtpStreamId(), useTransportWideCC()],
    },
    iceUseIpv6: false,
  });
}

async function localDescription(pc) {
  if (pc.iceGatheringState !== 'complete') {
    await new Promise((resolve) => {
      const timer = setTimeout(resolve, 3000);
      pc.iceGatheringStateChange.subscribe((state) => {
        if (state === 'complete') { clearTimeout(timer); resolve(); }
      });
    });
  }
  return pc.localDescription.sdp;
}

// The a=mid and a=msid track id of every media section of an SDP.
function trackIdsByMid(sdp) {
  const out = new Map();
  let mid = null;
  for (const line of sdp.split(/\r?\n/)) {
    if (line.startsWith('m=')) mid = null;
    else if (line.startsWith('a=mid:')) mid = line.slice(6);
    else if (line.startsWith('a=msid:') && mid !== null) out.set(mid, line.slice(7).split(' ')[1]);
  }
  return out;
}

class Participant {
  constructor(ws, claims) {
    this.ws = ws;
    this.sid = nextSid('PA');
    this.identity = claims.sub;
    this.name = claims.name ?? claims.sub;
    this.attributes = claims.attributes ?? {};
    this.joinedAt = BigInt(Math.floor(Date.now() / 1000));
    this.tracks = new Map(); // track sid -> { info, cid, layers: Map(rid -> MediaStreamTrack), receiver, subscribers: Set }
    this.byCid = new Map();
    this.publisher = peerConnection();
    this.subscriber = peerConnection();
    this.forwarded = new Map(); // track sid -> { local, source }
    this.negotiating = false;
    this.renegotiate = false;
    this.publisher.onRemoteTransceiverAdded.subscribe((transceiver) => {
      transceiver.onTrack.subscribe((track) => this.onPublishedMedia(transceiver, track));
    });
    this.publisher.onIceCandidate.subscribe(() => {});
  }

  info() {
    return new lk.ParticipantInfo({
      sid: this.sid,
      identity: this.identity,
      name: this.name,
      state: lk.ParticipantInfo_State.ACTIVE,
      tracks: [...this.tracks.values()].filter((t) => t.ready).map((t) => t.info),
      attributes: this.attributes,
      joinedAt: this.joinedAt,
      version: ++serial,
      isPublisher: this.tracks.size > 0,
      permission: new lk.ParticipantPermission({ canSubscribe: true, canPublish: true, canPublishData: true }),
    });
  }

  send(message) {
    if (this.ws.readyState === 1) this.ws.send(new lk.SignalResponse({ message }).toBinary());
  }

  async onRequest(request) {
    const { case: kind, value } = request.message;
    switch (kind) {
      case 'offer': {
        this.cids = trackIdsByMid(value.sdp);
        await this.publisher.setRemoteDescription({ type: 'offer', sdp: value.sdp });
        await this.publisher.setLocalDescription(await this.publisher.createAnswer());
        const sdp = await localDescription(this.publisher);
        this.send({ case: 'answer', value: new lk.SessionDescription({ type: 'answer', sdp, id: value.id }) });
        break;
      }
      case 'answer':
        await this.subscriber.setRemoteDescription({ type: 'answer', sdp: value.sdp });
        if (process.env.STANDIN_DEBUG) console.error(this.identity, 'answered', this.forwarded.size, 'tracks');
        this.negotiating = false;
        if (this.renegotiate) await this.negotiate();
        break;
      case 'trickle': {
        const pc = value.target === lk.SignalTarget.SUBSCRIBER ? this.subscriber : this.publisher;
        try {
          const candidate = JSON.parse(value.candidateInit);
          if (candidate.candidate) await pc.addIceCandidate(candidate);
        } catch {
          // a candidate that cannot be used is skipped
        }
        break;
      }
      case 'addTrack': {
        if (process.env.STANDIN_DEBUG) console.error(this.identity, 'addTrack', value.cid, value.type, value.source, value.width, value.height, value.layers?.length);
        const sid = nextSid('TR');
        const info = new lk.TrackInfo({
          sid, type: value.type, name: value.name, source: value.source, muted: value.muted,
          width: value.width, height: value.height, simulcast: false,
          mimeType: value.type === lk.TrackType.AUDIO ? 'audio/opus' : 'video/VP8',
        });
        const track = { info, cid: value.cid, layers: new Map(), ready: false, receiver: null };
        this.tracks.set(sid, track);
        this.byCid.set(value.cid, track);
        this.send({ case: 'trackPublished', value: new lk.TrackPublishedResponse({ cid: value.cid, track: info }) });
        break;
      }
      case 'mute': {
        const track = this.tracks.get(value.sid);
        if (track) {
          track.info.muted = value.muted;
          broadcast(this);
        }
        break;
      }
      case 'subscription':
        if (process.env.STANDIN_DEBUG) console.error(this.identity, 'subscription', value.trackSids, value.subscribe);
        for (const trackSid of value.trackSids) {
          if (value.subscribe) this.subscribe(trackSid);
          else this.unsubscribe(trackSid);
        }
        await this.negotiate();
        break;
      case 'pingReq':
        this.send({ case: 'pongResp', value: new lk.Pong({ lastPingTimestamp: value.timestamp, timestamp: BigInt(Date.now()) }) });
        break;
      case 'ping':
        this.send({ case: 'pong', value: BigInt(Date.now()) });
        break;
      case 'leave':
        this.ws.close();
        break;
      default:
        break;
    }
  }

  // Media of one of this participant's tracks arrived (one layer of it).
  onPublishedMedia(transceiver, media) {
    const cid = transceiver.receiver.remoteTrackId ?? this.cids?.get(transceiver.mid);
    const track = this.byCid.get(cid);
    if (process.env.STANDIN_DEBUG) console.error(this.identity, 'media', cid, media.kind, media.rid, !!track);
    if (!track) return;
    track.layers.set(media.rid ?? '', media);
    track.receiver = transceiver.receiver;
    if (!track.ready) {
      track.ready = true;
      broadcast(this);
    }
    for (const person of people.values()) person.refreshSource(track.info.sid);
  }

  // The layer a subscriber gets: the fullest one that has arrived.
  static bestLayer(track) {
    for (const rid of ['f', 'h', 'q', '']) {
      if (track.layers.has(rid)) return track.layers.get(rid);
    }
    return null;
  }

  subscribe(trackSid) {
    if (this.forwarded.has(trackSid)) return;
    for (const owner of people.values()) {
      const track = owner.tracks.get(trackSid);
      if (!track || owner === this) continue;
      const kind = track.info.type === lk.TrackType.AUDIO ? 'audio' : 'video';
      const local = new MediaStreamTrack({ kind });
      const transceiver = this.subscriber.addTransceiver(local, { direction: 'sendonly' });
      transceiver.sender.trackId = trackSid;
      transceiver.sender.streamIds = [`${owner.sid}|${trackSid}`];
      this.forwarded.set(trackSid, { local, transceiver, owner, subscription: null });
      this.refreshSource(trackSid);
    }
  }

  unsubscribe(trackSid) {
    const f = this.forwarded.get(trackSid);
    if (!f) return;
    f.subscription?.unSubscribe();
    this.subscriber.removeTrack(f.transceiver.sender);
    this.forwarded.delete(trackSid);
  }

  refreshSource(trackSid) {
    const f = this.forwarded.get(trackSid);
    if (!f) return;
    const track = f.owner.tracks.get(trackSid);
    const layer = track && Participant.bestLayer(track);
    if (!layer || f.source === layer) return;
    if (process.env.STANDIN_DEBUG) console.error(this.identity, 'forwards', trackSid, layer.kind, layer.rid ?? '');
    f.subscription?.unSubscribe();
    f.source = layer;
    f.subscription = layer.onReceiveRtp.subscribe((rtp) => {
      // The publisher's header extensions (its mid, its layer's id) mean
      // nothing on this connection; the sender writes its own.
      const packet = rtp.clone();
      packet.header.extensions = [];
      f.local.writeRtp(packet);
    });
  }

  async negotiate() {
    if (this.negotiating) {
      this.renegotiate = true;
      return;
    }
    if (this.forwarded.size === 0) return;
    this.negotiating = true;
    this.renegotiate = false;
    await this.subscriber.setLocalDescription(await this.subscriber.createOffer());
    const sdp = await localDescription(this.subscriber);
    this.send({ case: 'offer', value: new lk.SessionDescription({ type: 'offer', sdp }) });
  }

  close() {
    people.delete(this.sid);
    for (const person of people.values()) {
      for (const trackSid of this.tracks.keys()) person.unsubscribe(trackSid);
      person.negotiate();
    }
    const gone = this.info();
    gone.state = lk.ParticipantInfo_State.DISCONNECTED;
    for (const person of people.values()) {
      person.send({ case: 'update', value: new lk.ParticipantUpdate({ participants: [gone] }) });
    }
    this.publisher.close();
    this.subscriber.close();
  }
}

function broadcast(from) {
  const update = new lk.ParticipantUpdate({ participants: [from.info()] });
  for (const person of people.values()) {
    if (person !== from) person.send({ case: 'update', value: update });
  }
}

// Keyframes for late subscribers: every published video is asked for one each second.
setInterval(() => {
  for (const person of people.values()) {
    for (const track of person.tracks.values()) {
      if (track.info.type !== lk.TrackType.VIDEO || !track.receiver) continue;
      for (const layer of track.layers.values()) {
        if (layer.ssrc) track.receiver.sendRtcpPLI(layer.ssrc).catch(() => {});
      }
    }
  }
}, 1000).unref();

// For the tests: joins of the identities held wait until they are released
// (GET /test/hold?identity=..., GET /test/release), and GET /test/people
// says who is in the room ("present"), who ever joined it ("joined") and
// whose joins wait ("waiting"), a line each, identities apart by spaces.
const held = new Set();
const waiting = []; // { identity, go }
const joined = [];

function testRequest(url, res) {
  if (url.pathname === '/test/hold') {
    held.add(url.searchParams.get('identity'));
  } else if (url.pathname === '/test/release') {
    held.clear();
    for (const join of waiting.splice(0)) join.go();
  } else if (url.pathname === '/test/people') {
    const present = [...people.values()].map((p) => p.identity);
    res.write(`present ${present.join(' ')}\njoined ${joined.join(' ')}\n` +
              `waiting ${waiting.map((w) => w.identity).join(' ')}\n`);
  } else {
    res.writeHead(404);
  }
  res.end();
}

const server = http.createServer((req, res) => {
  if (silent) return; // never answers
  const url = new URL(req.url, 'http://standin');
  if (url.pathname.startsWith('/test/')) return testRequest(url, res);
  res.writeHead(req.url.startsWith('/rtc/validate') ? 200 : 404);
  res.end();
});
const sockets = new WebSocketServer({ noServer: true });

server.on('upgrade', (req, socket, head) => {
  if (silent) return; // the connection stays open and unanswered
  const url = new URL(req.url, 'http://standin');
  if (url.pathname !== '/rtc') {
    socket.end('HTTP/1.1 404 Not Found\r\n\r\n');
    return;
  }
  const bearer = (req.headers.authorization ?? '').replace(/^Bearer /, '');
  const claims = verify(bearer || url.searchParams.get('access_token'));
  if (!claims) {
    socket.end('HTTP/1.1 401 Unauthorized\r\n\r\n');
    return;
  }
  const go = () => sockets.handleUpgrade(req, socket, head, (ws) => join(ws, claims));
  if (held.has(claims.sub)) {
    waiting.push({ identity: claims.sub, go });
    return;
  }
  go();
});

function join(ws, claims) {
  const person = new Participant(ws, claims);
  joined.push(person.identity);
  const others = [...people.values()].map((p) => p.info());
  people.set(person.sid, person);
  person.send({
    case: 'join',
    value: new lk.JoinResponse({
      room: new lk.Room({ sid: roomSid, name: claims.video.room ?? 'sala' }),
      participant: person.info(),
      otherParticipants: others,
      serverVersion: '1.9.0',
      subscriberPrimary: false,
      pingTimeout: 15,
      pingInterval: 5,
      serverInfo: new lk.ServerInfo({ version: '1.9.0', protocol: 16 }),
    }),
  });
  broadcast(person);
  let queue = Promise.resolve();
  ws.on('message', (data) => {
    let request;
    try {
      request = lk.SignalRequest.fromBinary(new Uint8Array(data));
    } catch {
      return;
    }
    queue = queue.then(() => person.onRequest(request)).catch((error) => console.error('standin:', error));
  });
  ws.on('close', () => person.close());
}

server.listen(port, '127.0.0.1', () => console.log('ready'));
