// Commands a page sends to the program, seen from a Playwright route: which
// command a request carries, and routing only the program's command calls.

/** The name of the command a routed request carries, or null when its body is not a command call. */
export function commandName(route) {
  // A call whose bytes go raw names its command in a header; its body is not JSON.
  const named = route.request().headers()['x-ledvik-command'];
  if (named) return named;
  try {
    return JSON.parse(route.request().postData() ?? '').name ?? null;
  } catch {
    return null;
  }
}

/** Routes the page's command calls through `handle(route, name)`; every other request is left alone. */
export function routeCommands(page, handle) {
  return page.route(
    (url) => url.pathname === '/__ledvik/invoke',
    (route) => handle(route, commandName(route)),
  );
}
