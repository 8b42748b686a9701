// The local stand-in for the web site that the sign-in page points developers to: the same
// server the tests use (tests/fixture-site), with its data and endpoints.
//   node mock-server/server.mjs --port 8787
// then build the launcher with the test UI (see ui/README.md) to sign in against it.
import "../tests/fixture-site/server.mjs";
