// Where the keyboard focus goes: one rule for the whole window, keyed to what the player did.
//
// - A control the player pressed keeps the focus while the work it started runs: a button that
//   starts work is pending meanwhile and stays focusable (`ActionButton`). A control that its
//   work removes (Cancel once the flow has stopped, a removed row's Remove, Start over) hands the
//   focus to what the focus region around it declares next (`next`): never another control the
//   same key would press, but a place that no key presses (the Play section, the row that took
//   the removed row's place, the list, the form), at the place where the player was. Once the
//   player has pressed, clicked or typed anything else, or moved the focus, that press is over and
//   nothing moves.
// - A page change the player caused (a sign-in, a navigation, a sign-out) puts the focus on the
//   new page's declared first control, never on the window's body.
// - Every scroll the player makes (the wheel, a touchpad, a scroll bar dragged, a key) ends a press
//   as a click or a key does: from then on nothing moves the focus or the scroll for it.
// - Nothing the player did not cause moves the focus. A windowed list keeps the entry that holds
//   the focus drawn while it is out of view (see `pinnedEntries`). An element that holds it and
//   goes (a save landing, a refresh, a list re-keyed) hands it, without scrolling, to the same
//   entry's new element, else to the entry's remaining control, else to the region's own control:
//   never to the body, whose focus would send the next Tab back to the header.
// - An entry is known by what the page declares: repeated rows carry their entry's key in
//   `data-entry`. An element outside any entry is told apart by its names only while no other
//   element looks the same; where the rule cannot tell an element's entry, it does not guess, so
//   the focus never lands on a control of an entry the player did not choose.
// - Moving the focus never scrolls the page, except to bring a keyboard player's focus into view.
//
// WebKit leaves the focus on the page's body when the element that holds it goes, or is switched
// off; both count as the focus having fallen from that control.

import { useEffect, useLayoutEffect, useRef, type RefObject } from "react";

/** The elements a player can reach with Tab, unless switched off. */
const FOCUSABLE =
  'button:not([disabled]), [href], input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/** What a click or a key can press: the control under the pointer or the focused element. */
const CONTROL = 'button, [href], input, select, textarea, summary, [tabindex], [contenteditable="true"]';

/** Keys that press nothing by themselves. */
const MODIFIERS = new Set(["Shift", "Control", "Alt", "AltGraph", "Meta", "CapsLock", "NumLock", "Fn", "OS"]);

/**
 * What a region declares. `first`: the control a page change puts the focus on (for a page), and
 * where it goes when the control it belonged to has gone with nothing else to go to; by default
 * the region's first usable control, for a page its heading. `next(pressed)`: where the focus goes
 * when the control the player pressed has gone or fallen (null: nowhere yet; undefined leaves it
 * to the rule: the same entry's new element once it can take it, else the entry's remaining
 * control, else `first`).
 */
export interface FocusDeclaration {
  page?: boolean;
  first?: () => HTMLElement | null | undefined;
  next?: (pressed: Element) => HTMLElement | null | undefined;
}

interface Region {
  root: RefObject<HTMLElement | null>;
  declared: RefObject<FocusDeclaration | undefined>;
}

/** What tells an element's entry apart from the others when it is drawn anew. */
interface Identity {
  tag: string;
  /** What names it within its entry: its test id, name, label or address, else its text. */
  own: string;
  /** The entry keys (`[key]`) and test ids of the elements around it, innermost first. */
  path: string;
  /** The part of `path` from its innermost entry on; null outside every entry. */
  entry: string | null;
  /** Outside every entry, no other element looked the same when it was remembered. */
  alone: boolean;
}

/** An element as it was when it mattered: it may be gone by the time it is looked for. */
export interface Remembered {
  control: Element;
  ancestors: Element[];
  identity: Identity;
}

interface Press extends Remembered {
  /** Pressed from the keyboard: where the focus goes shows its ring, and may be scrolled into view. */
  keyboard: boolean;
  /** The control was switched off or removed since the press. */
  fell: boolean;
  /** The page changed since the press. */
  pageChanged: boolean;
  /** Where the rule last put the focus for this press. */
  placed: Element | null;
}

const regions = new Set<Region>();
/** The player's last press, until they do anything else. */
let press: Press | null = null;
/** The element that last held the focus, as it was then. */
let held: Remembered | null = null;
/** The controls that open dialogs were opened from, which keep their place while the dialog is open. */
const openers = new Set<Element>();
/** The player's last action was a key (not the pointer). */
let lastKeyboard = false;
let settleQueued = false;
/** The focus is on its way from one element to another (between the first's blur and the second's focus). */
let moving = false;
const holderWatchers = new Set<() => void>();

/** Whether an element can hold the focus now: in the document, switched on, not inert, not hidden. */
function canHoldFocus(el: Element | null | undefined): el is HTMLElement {
  if (!el?.isConnected || !(el instanceof HTMLElement)) return false;
  if (el.matches(":disabled") || el.closest("[inert], [hidden]")) return false;
  return typeof el.checkVisibility !== "function" || el.checkVisibility({ visibilityProperty: true });
}

/** The first control inside `root` that can take the focus now. */
export function firstControl(root: ParentNode): HTMLElement | null {
  for (const el of root.querySelectorAll(FOCUSABLE)) {
    if (canHoldFocus(el) && el.tabIndex >= 0) return el;
  }
  return null;
}

/**
 * `el`, made focusable by script only (not by Tab) while it holds the focus: where the focus lands
 * when it goes to a page, a list, a row or a panel rather than to one of its controls. No key
 * presses it, and Tab goes on from it to the controls inside and after it.
 */
export function landing(el: HTMLElement | null | undefined): HTMLElement | null {
  if (el && !el.hasAttribute("tabindex")) {
    el.setAttribute("tabindex", "-1");
    el.addEventListener("blur", () => el.removeAttribute("tabindex"), { once: true });
  }
  return el ?? null;
}

/** The first heading under `root`: where a page change lands on a page that names no control of its own. */
export function headingOf(root: ParentNode | null | undefined): HTMLElement | null {
  return landing(root?.querySelector<HTMLElement>("h1"));
}

/** The `data-entry` key of an entry the site names by `id`; none when it sent none. */
export const entryKey = (id: unknown): string | undefined => (id === undefined || id === null ? undefined : String(id));

/** The main navigation's entry of the page on show. */
const currentNavEntry = () => document.querySelector<HTMLElement>('nav a[aria-current="page"]');

/** What names a control within its entry; a control named by nothing else is told apart by its text. */
function ownOf(el: Element): string {
  const names = ["data-testid", "name", "aria-label", "href"].map((a) => el.getAttribute(a) ?? "");
  return names.some((n) => n !== "") ? names.join("|") : `#${el.textContent?.trim() ?? ""}`;
}

/** The entry keys (of the element itself too) and the test ids around `el`, innermost first. */
function markersOf(el: Element): string[] {
  const markers: string[] = [];
  for (let at: Element | null = el; at && at !== document.body; at = at.parentElement) {
    const entry = at.getAttribute("data-entry");
    if (entry !== null) markers.push(`[${entry}]`);
    else if (at !== el) {
      const id = at.getAttribute("data-testid");
      if (id !== null) markers.push(id);
    }
  }
  return markers;
}

function identityOf(el: Element): Identity {
  const markers = markersOf(el);
  const inner = markers.findIndex((m) => m.startsWith("["));
  const identity: Identity = {
    tag: el.tagName,
    own: ownOf(el),
    path: markers.join("/"),
    entry: inner < 0 ? null : markers.slice(inner).join("/"),
    alone: false,
  };
  // Rows the page gives no key may look alike: only an element that looked like no other can be
  // known again once it is drawn anew.
  if (identity.entry === null && el.isConnected) identity.alone = alikeIn(identity, document).length === 1;
  return identity;
}

/** The elements under `within` that look like `was`: its tag, its names, the same entries around it. */
function alikeIn(was: Identity, within: ParentNode): HTMLElement[] {
  const found: HTMLElement[] = [];
  for (const el of within.querySelectorAll<HTMLElement>(was.tag)) {
    if (ownOf(el) === was.own && markersOf(el).join("/") === was.path) found.push(el);
  }
  return found;
}

/**
 * The element that now stands for the entry `was` stood for (it was drawn anew), if the page
 * tells which one that is: the element of the same role in the entry of the same key, or an
 * element outside every entry that looked like no other. Never a guess among look-alikes.
 */
function sameEntry(was: Identity, within: ParentNode): HTMLElement | null {
  if (was.entry === null && !was.alone) return null;
  const found = alikeIn(was, within);
  return found.length === 1 ? found[0] : null;
}

/** The first control left in the entry `was` stood in, while that entry is still shown. */
function entryRest(was: Identity, within: ParentNode): HTMLElement | null {
  if (was.entry === null) return null;
  const entries = [...within.querySelectorAll("[data-entry]")].filter((e) => markersOf(e).join("/") === was.entry);
  return entries.length === 1 ? firstControl(entries[0]) : null;
}

/** The first control under `root` that stands in no entry of its own: never another entry's. */
function firstOwnControl(root: Element): HTMLElement | null {
  for (const el of root.querySelectorAll(FOCUSABLE)) {
    const entry = el.closest("[data-entry]");
    if (entry && entry !== root && root.contains(entry)) continue;
    if (canHoldFocus(el) && el.tabIndex >= 0) return el;
  }
  return null;
}

function ancestorsOf(el: Element): Element[] {
  const list: Element[] = [];
  for (let at: Element | null = el; at; at = at.parentElement) list.push(at);
  return list;
}

function remember(control: Element): Remembered {
  return { control, ancestors: ancestorsOf(control), identity: identityOf(control) };
}

/** The innermost region that held the element, if it is still shown. */
function regionOf(ancestors: Element[]): Region | null {
  const byRoot = new Map<Element, Region>();
  for (const r of regions) if (r.root.current?.isConnected) byRoot.set(r.root.current, r);
  for (const el of ancestors) {
    const region = byRoot.get(el);
    if (region) return region;
  }
  return null;
}

/** The page on show: the innermost region declared a page. */
function pageRegion(): Region | null {
  let found: Region | null = null;
  for (const r of regions) {
    const root = r.root.current;
    if (!r.declared.current?.page || !root?.isConnected) continue;
    if (!found || found.root.current!.contains(root)) found = r;
  }
  return found;
}

/** The control a page change puts the focus on: the page's own, else its heading, else the navigation's current entry. */
function pageFirst(): HTMLElement | null {
  const region = pageRegion();
  if (!region) return null;
  const first = region.declared.current?.first;
  if (first) return first() ?? null;
  const root = region.root.current;
  return headingOf(root) ?? currentNavEntry() ?? (root ? firstControl(root) : null);
}

/**
 * The control a region goes on with when the control that held the focus has gone with nothing
 * of its own left: what it declares, the page's control for a page, else its first control that
 * stands in no entry.
 */
function regionOwn(region: Region): HTMLElement | null {
  const declared = region.declared.current;
  if (declared?.first) return declared.first() ?? null;
  if (declared?.page) return pageFirst();
  return firstOwnControl(region.root.current!);
}

/**
 * Where the focus goes from an element that has gone: the same entry's new element, else the
 * entry's remaining control, else the region's own control, else the page's.
 */
function successorOf(was: Remembered, region: Region | null): HTMLElement | null {
  const within = region?.root.current ?? document.body;
  return (
    sameEntry(was.identity, within) ??
    entryRest(was.identity, within) ??
    (region ? regionOwn(region) : null) ??
    pageFirst()
  );
}

/** Where the step the press started goes on to now; null while there is nowhere yet. */
function targetOf(p: Press): HTMLElement | null {
  if (p.pageChanged) return pageFirst();
  const region = regionOf(p.ancestors);
  const next = region?.declared.current?.next?.(p.control);
  return next !== undefined ? next : successorOf(p, region);
}

/** The element that holds the focus, or null for none (the body). */
function focusedElement(): Element | null {
  const active = document.activeElement;
  return !active || active === document.body || active === document.documentElement ? null : active;
}

/**
 * Focuses `el` without scrolling the page; a keyboard player's focus (by default: the player's last
 * action was a key) shows its ring and is brought into view, a click's shows none.
 */
export function moveFocus(el: HTMLElement, keyboard = lastKeyboard) {
  el.focus({ preventScroll: true, focusVisible: keyboard });
  if (keyboard && document.activeElement === el) el.scrollIntoView?.({ block: "nearest", inline: "nearest" });
}

/** Whether the control is gone or switched off, by what is cheap to read on every change of the page. */
const switchedOff = (el: Element) =>
  !el.isConnected || el.matches(":disabled") || el.closest("[inert], [hidden]") !== null;

function settlePress(p: Press) {
  const active = focusedElement();
  // A control hidden by its style shows only in that it dropped the focus.
  if (!p.fell && (switchedOff(p.control) || (active === null && !canHoldFocus(p.control)))) p.fell = true;
  if (!p.fell && !p.pageChanged) return;
  // Only where the focus fell, or where this rule put it: anything else was put there on purpose.
  if (active !== null && active !== p.control && active !== p.placed) return;
  const target = targetOf(p);
  if (!canHoldFocus(target) || target === active) return;
  p.placed = target;
  moveFocus(target, p.keyboard);
}

/**
 * An element that held the focus has gone by a change the player did not cause (a save landing, a
 * refresh, its row drawn anew): the focus goes on with its entry, without scrolling. Their focus
 * is gone either way, so this moves nothing the player chose.
 */
function keepHeld() {
  if (!held || held.control.isConnected || focusedElement() !== null) return;
  const was = held;
  held = null;
  const to = successorOf(was, regionOf(was.ancestors));
  if (canHoldFocus(to)) to.focus({ preventScroll: true, focusVisible: lastKeyboard });
}

function settle() {
  settleQueued = false;
  // Mid-way the focus is on nothing for a moment: that is no fall, and its focusin comes next.
  if (moving) return;
  if (press) settlePress(press);
  // A press whose step is placing the focus (its control fell, or the page changed) decides alone,
  // and what the player does after it is theirs: an element gone meanwhile is not looked for again.
  if (!press || (press.control !== held?.control && !press.fell && !press.pageChanged)) keepHeld();
  else if (held && !held.control.isConnected) held = null;
}

function settleSoon() {
  if (settleQueued) return;
  settleQueued = true;
  queueMicrotask(settle);
}

function notifyHolders() {
  for (const watch of holderWatchers) watch();
}

function setPress(next: Press | null) {
  press = next;
  notifyHolders();
}

function pressed(control: Element | null, keyboard: boolean) {
  if (!control || !canHoldFocus(control)) {
    if (press) setPress(null);
    return;
  }
  setPress({ ...remember(control), keyboard, fell: false, pageChanged: false, placed: null });
}

function controlAt(target: EventTarget | null): Element | null {
  if (!(target instanceof Element)) return null;
  const control = target.closest(CONTROL);
  if (control) return control;
  const label = target.closest("label");
  return label?.control ?? null;
}

function onPointerDown(e: Event) {
  lastKeyboard = false;
  pressed(controlAt(e.target), false);
}

function onKeyDown(e: KeyboardEvent) {
  if (MODIFIERS.has(e.key)) return;
  lastKeyboard = true;
  if (e.key === "Enter" || e.key === " ") pressed(controlAt(e.target), true);
  else if (press) setPress(null);
}

function onClick(e: MouseEvent) {
  // A key's press was taken at its keydown, a pointer's at its pointerdown; a click from
  // elsewhere (the form's default button pressed by Enter in a field) presses its control now.
  const control = controlAt(e.target);
  if (control && control !== press?.control) pressed(control, lastKeyboard && e.detail === 0);
}

/** A turn of the wheel or a touchpad's scroll: the player's own action, which ends a press. */
function onWheel() {
  if (press) setPress(null);
}

function onBlur(e: FocusEvent) {
  if (!e.relatedTarget) return;
  moving = true;
  // A move that another handler cancels sends no focusin.
  setTimeout(() => {
    if (!moving) return;
    moving = false;
    settleSoon();
  });
}

function onFocusIn(e: FocusEvent) {
  moving = false;
  if (e.target instanceof Element) held = remember(e.target);
  notifyHolders();
}

function onFocusOut(e: FocusEvent) {
  // The focus moving on to another element: its focusin follows at once, and nothing must act on
  // the moment between (a list would drop the entry the focus is leaving for).
  if (e.relatedTarget) return;
  // Taken off the element (a click on the page's background): the focus is where the player put
  // it. An element removed from the page sends no focusout; that one stays held.
  held = null;
  settleSoon();
  queueMicrotask(notifyHolders);
}

function watch() {
  const active = focusedElement();
  held = active ? remember(active) : null;
  document.addEventListener("pointerdown", onPointerDown, true);
  document.addEventListener("mousedown", onPointerDown, true);
  document.addEventListener("keydown", onKeyDown, true);
  document.addEventListener("click", onClick, true);
  // A scroll bar dragged starts with a pointerdown on its box, which is no control: that ends a
  // press already. Scrolling by keys is a key.
  document.addEventListener("wheel", onWheel, { capture: true, passive: true });
  document.addEventListener("blur", onBlur, true);
  document.addEventListener("focusin", onFocusIn, true);
  document.addEventListener("focusout", onFocusOut, true);
  // A control removed or switched off loses the focus without any event in WebKit; and the
  // control to go on with becomes usable through a change of the page, not of the focus.
  new MutationObserver(settle).observe(document.body, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeFilter: ["disabled", "inert", "hidden", "class", "style", "tabindex"],
  });
}

let watching = false;

/**
 * Watches the player's actions and the page's changes from the first region or list on, for the
 * page's whole life: a page change takes one region away before the next one comes, and the
 * press that caused it must outlive that moment.
 */
function use() {
  if (watching) return;
  watching = true;
  watch();
}

/** Forgets every press, element and opener (between tests, whose pages share one document). */
export function resetFocusRule() {
  press = null;
  held = null;
  openers.clear();
  lastKeyboard = false;
  moving = false;
}

/**
 * Makes the element at `root` a focus region: a page (`page`), a dialog, a notice. A press inside
 * it whose control is switched off or removed goes on as `declared` says (see FocusDeclaration);
 * nested regions: the innermost one that held the control decides.
 */
export function useFocusRegion(root: RefObject<HTMLElement | null>, declared?: FocusDeclaration): void {
  const declaration = useRef(declared);
  declaration.current = declared;
  useLayoutEffect(() => {
    const region: Region = { root, declared: declaration };
    use();
    regions.add(region);
    return () => {
      regions.delete(region);
    };
  }, [root]);
  // Whatever this render changed may have made the declared control usable.
  useEffect(() => settleSoon());
}

/**
 * The page on show has changed (called by the frame): a press that caused it puts the focus on
 * the new page's declared first control.
 */
export function notePageChange() {
  if (!press) return;
  press.pageChanged = true;
  settleSoon();
}

/**
 * The control a dialog opening now was opened from: the focused element, or the control the
 * player pressed that lost the focus; null for none.
 */
export function openerNow(): Remembered | null {
  const active = focusedElement();
  if (active) return remember(active);
  return press && !canHoldFocus(press.control) ? press : null;
}

/** Keeps `opener` in its place (drawn, in a windowed list) until the returned release is called. */
export function holdOpener(opener: Element): () => void {
  openers.add(opener);
  notifyHolders();
  return () => {
    openers.delete(opener);
    notifyHolders();
  };
}

/**
 * Gives the focus back to the control a dialog was opened from, or to the same entry's new element
 * when it was drawn anew. When that cannot take it now (switched off, or gone), the dialog's end
 * counts as the step the opener started: the region around it decides where the focus goes.
 */
export function returnFocus(opener: Remembered) {
  const region = regionOf(opener.ancestors);
  const within = region?.root.current ?? document.body;
  const control = opener.control.isConnected ? opener.control : (sameEntry(opener.identity, within) ?? opener.control);
  if (canHoldFocus(control)) {
    moveFocus(control, lastKeyboard);
    return;
  }
  setPress({
    control,
    ancestors: control.isConnected ? ancestorsOf(control) : opener.ancestors,
    identity: opener.identity,
    keyboard: lastKeyboard,
    fell: true,
    pageChanged: false,
    placed: null,
  });
  settleSoon();
}

/**
 * The elements whose place a windowed list keeps: the focused element, the controls open dialogs
 * were opened from, and the control of a press whose step is still running.
 */
function holders(): Element[] {
  const list: Element[] = [...openers];
  const active = focusedElement();
  if (active) list.push(active);
  if (press?.control.isConnected) list.push(press.control);
  return list;
}

/** Calls `onChange` whenever the elements whose place is kept may have changed. */
export function watchHolders(onChange: () => void): () => void {
  use();
  holderWatchers.add(onChange);
  return () => {
    holderWatchers.delete(onChange);
  };
}

/**
 * The indices (`data-index` of the list's own children) of the entries of `list` whose place is
 * kept, ascending, as a text ("" for none) so that an unchanged set compares equal.
 */
export function pinnedEntries(list: Element | null): string {
  if (!list) return "";
  const pinned = new Set<number>();
  for (const el of holders()) {
    if (!list.contains(el)) continue;
    let entry: Element | null = el;
    while (entry && entry.parentElement !== list) entry = entry.parentElement;
    const index = Number(entry?.getAttribute("data-index") ?? NaN);
    if (Number.isInteger(index)) pinned.add(index);
  }
  return [...pinned].sort((a, b) => a - b).join(",");
}
