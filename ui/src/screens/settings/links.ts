// Where the program and its maker are found on the web: the one place that holds these
// addresses (the package's metadata carries the same ones). Neither has a public page yet, so
// both are null, and the settings screen then shows no address and no button that would lead
// there; an address written here brings them back.
export interface WebAddresses {
  /** The program's page: shared by the recommend button, opened by the update button. */
  readonly productPage: string | null;
  /** The maker's home page: shown on the developer card and opened by its visit button. */
  readonly makerSite: string | null;
}

export const webAddresses: WebAddresses = {
  productPage: null,
  makerSite: null,
};

export { versionText } from '../../lib/version';
